// SPDX-License-Identifier: MIT
#pragma once

// Replacing a file whole and safely: writers take turns on its folder, and a new file, flushed to
// the disk, takes the old one's place in one rename.
#include "platform/ini/write_failure.h"
#include "platform/system/fd.h"

#include <QByteArray>

#include <sys/stat.h>

namespace lanvik::platform {

// Writers take turns on the folder that holds the file. flock() works on a descriptor opened
// only for reading, so whoever may write the file can lock it, whoever locked it before, and
// no lock file is left beside the settings file. The lock ends with the process that holds
// it, and with this object.
class FolderLock {
 public:
  explicit FolderLock(const QByteArray& folder);
  // Takes the lock: nothing failed when it is had. A lock not had within a second is given up
  // (WriteStep::Lock, EWOULDBLOCK).
  [[nodiscard]] WriteFailure Take();

 private:
  [[nodiscard]] WriteFailure Wait();
  QByteArray folder_;
  Fd fd_;
};

// Removes what a killed writer left beside the file: its temporary files (and the lock file of
// earlier versions). Once per process and file.
void RemoveStaleTemporaries(const QByteArray& file);

// A file's replacement in two steps: the new file is written whole beside it, then put in its
// place in one rename, so that whoever needs to can watch the new file between the two. A
// replacement not put in place is removed.
class NewFile {
 public:
  // Writes the bytes to a temporary file beside `name` (links already followed), flushed to the
  // disk. The new file keeps the old one's (`old`) permissions, owner and group: a write that
  // cannot give it them fails rather than hand the file to whoever ran Lanvik.
  NewFile(const QByteArray& name, const QByteArray& bytes, const struct stat* old);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // Nothing failed when it was written whole; else the step that failed and its errno.
  [[nodiscard]] const WriteFailure& failure() const { return failure_; }
  // The new file, under its temporary name.
  [[nodiscard]] const QByteArray& path() const { return temporary_; }
  // Renames it over the file; `replaced` gets its status after the rename. Nothing failed when
  // it took the file's place.
  [[nodiscard]] WriteFailure PutInPlace(struct stat& replaced);

 private:
  QByteArray name_;
  QByteArray temporary_;
  Fd fd_;
  WriteFailure failure_;
  bool placed_ = false;
};

}  // namespace lanvik::platform

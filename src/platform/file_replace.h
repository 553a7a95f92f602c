#pragma once

// Replacing a file whole and safely: writers take turns on its folder, and a new file, flushed to
// the disk, takes the old one's place in one rename.
#include "platform/fd.h"
#include "platform/write_outcome.h"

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

// Gives the file (links already followed) the bytes; `replaced` gets the status of the new
// file. The new file keeps the old one's permissions, owner and group: a write that cannot give
// it them fails rather than hand the file to whoever ran Lanvik.
// `watch`, when given, gets the new file's watch for others' writes (WatchForWrites()).
// Nothing failed when the file was replaced; else the step that failed and its errno.
[[nodiscard]] WriteFailure ReplaceFile(const QByteArray& name, const QByteArray& bytes,
                                       const struct stat* old, struct stat& replaced,
                                       int* watch = nullptr);

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#pragma once

// The settings files last read, kept with the status they were read at, so that a read of an
// unchanged file costs a stat() and a look-up.
#include "platform/ini/ini_sections.h"
#include "platform/ini/ini_text.h"

#include <QString>

#include <sys/stat.h>

#include <memory>

namespace lanvik::platform {

// The file as it is now, with the status it was checked against. It comes from the cache when
// the file is provably unchanged, else it is read afresh. Nothing to read: there is no file, or
// it is not a regular file, or it cannot be read.
struct Loaded {
  bool exists = false;
  struct stat status {};
  // What reads look through: the whole text, or, for a file older than a tick of the file
  // times, its headers alone, each section read as it is asked for.
  std::shared_ptr<const IniReading> reading;
  // The whole text, where the file is held whole (always when it is loaded Whole).
  std::shared_ptr<const IniText> text;
};
enum class Read {
  AsAsked,  // what reads need
  Whole,    // the whole text, as a write needs it
};
[[nodiscard]] Loaded Load(const QString& path, Read read = Read::AsAsked);

// Between BeginSteadyReads and its EndSteadyReads (they nest), LoadSteadily on this thread
// takes each file's status once, where Load takes it at every call: it is kept, and renewed
// when the file is read again, until this process writes the file. Elsewhere it is Load.
void BeginSteadyReads();
void EndSteadyReads();
[[nodiscard]] Loaded LoadSteadily(const QString& path);

// The file a write has just made, with its status after the rename and its watch.
void RememberWritten(const QString& path, const struct stat& status,
                     std::shared_ptr<const IniText> text, int watch = -1);

// A file that was read but could not be looked through for want of memory: until its status
// changes, it is a file that cannot be read, as one too large to read at all is.
void RememberUnreadable(const QString& path, const struct stat& status);

}  // namespace lanvik::platform

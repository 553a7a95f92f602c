#pragma once

// The settings files last read, kept with the status they were read at, so that a read of an
// unchanged file costs a stat() and a look-up.
#include "platform/ini_text.h"

#include <QString>

#include <sys/stat.h>

#include <memory>

namespace lanvik::platform {

// The file as it is now, with the status it was checked against. The text comes from the cache
// when the file is provably unchanged, else it is read afresh. No text: there is no file, or it
// is not a regular file, or it cannot be read.
struct Loaded {
  bool exists = false;
  struct stat status {};
  std::shared_ptr<const IniText> text;
};
[[nodiscard]] Loaded Load(const QString& path);

// Starts watching a file a write has made, before it takes its name, for writes of others to
// it: the cache then knows it unchanged while it is too young for its times to tell. -1 when
// it cannot be watched (a network file system, whose other clients' writes are not told).
[[nodiscard]] int WatchForWrites(const QByteArray& file);
void StopWatching(int watch);

// The file a write has just made, with its status after the rename and its watch.
void RememberWritten(const QString& path, const struct stat& status,
                     std::shared_ptr<const IniText> text, int watch = -1);

}  // namespace lanvik::platform

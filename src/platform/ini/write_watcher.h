// SPDX-License-Identifier: MIT
#pragma once

// Watching the files Lanvik wrote for the writes of others (inotify), which file times cannot
// tell within one tick of them: a file Lanvik wrote and nobody wrote to since is known
// unchanged at once.
#include <QByteArray>

namespace lanvik::platform {

// Starts watching a file a write has made, before it takes its name: every write to it from
// then on is another's. -1 when it cannot be watched (a network file system, whose other
// clients' writes are not told).
[[nodiscard]] int WatchForWrites(const QByteArray& file);
// Whether anybody wrote to the watched file since it was watched, or whether that is unknown.
[[nodiscard]] bool WrittenToSince(int watch);
// Stops a watch; -1 is no watch.
void StopWatching(int watch);

}  // namespace lanvik::platform

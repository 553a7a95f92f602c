// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

#include <cstddef>

namespace lanvik::platform {

// What a process that could not get memory, a thread or a library was short of. Memory: its
// address space limit (RLIMIT_AS) leaves it less than `margin` bytes (async-signal-safe).
// Processes: the user's processes and threads have reached the user's process limit
// (RLIMIT_NPROC), against which every thread counts.
inline constexpr std::size_t kShortMargin = std::size_t{32} << 20;
[[nodiscard]] bool AddressSpaceShort(std::size_t margin = kShortMargin);
// `slack`: how many tasks short of the limit count as short (a start makes a few threads, some
// of which may have ended again by the time it fails).
[[nodiscard]] bool ProcessesShort(unsigned slack = 1);

// From now on, a crash (SIGSEGV, SIGBUS) or an abort while the address space is short, which is
// a library that did not check an allocation or gave up on one (GLib aborts, or traps), writes
// `message` and a line end to the standard error and ends the process with status 1; any other
// crash is left to the handler there was before.
void SayWhenCrashingShortOfMemory(const QByteArray& message);

// While on, a check every second: once the address space is short, the message given to
// SayWhenCrashingShortOfMemory is written and the process ends with status 1. For a stretch of
// start-up that a library may leave hanging when memory runs out (the display plugin, whose
// failed start waits for its own event thread for ever).
void EndWhenHangingShortOfMemory(bool on);

}  // namespace lanvik::platform

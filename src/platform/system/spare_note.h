// SPDX-License-Identifier: MIT
#pragma once
// The note a waiting spare leaves in the user's runtime folder, one per session bus, while it
// holds the name org.lanvik.Lanvik: "$XDG_RUNTIME_DIR/lanvik/spare-<checksum of the bus
// address>", holding the spare's process id. The `lanvik` command, finding no note for its bus
// in a runtime folder of its own, starts the window at once, without loading the bus library
// or opening a socket; the note is only a hint: with it, the command asks the bus as ever.
// Plain C++ and POSIX, no Qt: the command and the spare both name the note from here.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace lanvik::platform {

// The session bus the `lanvik` command speaks to: DBUS_SESSION_BUS_ADDRESS, or else the user
// bus of systemd in the runtime folder; never an autolaunched one. Empty without either.
inline std::string SessionBusAddress() {
  if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return a;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    const std::string socket = std::string(run) + "/bus";
    if (::access(socket.c_str(), F_OK) == 0) return "unix:path=" + socket;
  }
  return {};
}

// The checksum of POSIX cksum (CRC-32 of the bytes and their count), so that a script names a
// note with `cksum` alone. Written out here: the command links no library for it.
inline std::uint32_t NoteChecksum(const std::string& bytes) {
  std::uint32_t crc = 0;
  const auto add = [&crc](unsigned char byte) {
    crc ^= static_cast<std::uint32_t>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  };
  for (const char c : bytes) add(static_cast<unsigned char>(c));
  for (std::size_t n = bytes.size(); n != 0; n >>= 8) add(static_cast<unsigned char>(n & 0xff));
  return ~crc;
}

// Whether a folder is this user's and nobody else may write in it: only then can a note in it
// be a spare's of this user (and its absence mean something).
inline bool FolderIsOwnAlone(const struct stat& folder) {
  return S_ISDIR(folder.st_mode) && folder.st_uid == ::geteuid() &&
         (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder of the notes, "$XDG_RUNTIME_DIR/lanvik", when the runtime folder is there and the
// user's alone; empty otherwise (no runtime folder, or another user's, or one others may write
// in): then there are no notes, and the command asks the bus.
inline std::string SpareNoteFolder() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  struct stat status {};
  if (!run || *run != '/' || ::stat(run, &status) != 0 || !FolderIsOwnAlone(status)) return {};
  return std::string(run) + "/lanvik";
}

// The note's name in that folder for a bus address.
inline std::string SpareNoteName(const std::string& busAddress) {
  char name[32];
  std::snprintf(name, sizeof name, "spare-%08x", static_cast<unsigned>(NoteChecksum(busAddress)));
  return name;
}

// What the runtime folder says of a spare on the bus: a note is there, none is (no spare of
// this user waits on that bus), or it cannot tell.
enum class SpareNote { There, Missing, Unknown };

inline SpareNote LookForSpareNote(const std::string& busAddress) {
  const std::string folder = SpareNoteFolder();
  if (folder.empty()) return SpareNote::Unknown;
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0)
    return errno == ENOENT ? SpareNote::Missing : SpareNote::Unknown;
  if (!FolderIsOwnAlone(status)) return SpareNote::Unknown;
  const std::string note = folder + "/" + SpareNoteName(busAddress);
  if (::lstat(note.c_str(), &status) == 0) return SpareNote::There;
  return errno == ENOENT ? SpareNote::Missing : SpareNote::Unknown;
}

}  // namespace lanvik::platform

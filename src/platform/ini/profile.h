// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ini/ini_text.h"
#include "platform/ini/write_outcome.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace lanvik::platform {

// The Windows profile functions over a settings file on disk.
//
// A read copies the key's value, or the default when the file, the section or the key is
// missing, with one pair of enclosing double or single quotes removed, and at most size - 1
// characters of it; it returns the number of characters copied. The default has its trailing
// blanks removed first. A read never creates the file, and sees the file as it is now:
// another program's edit between two reads is seen (but while a SteadyReads lives).
int GetPrivateProfileString(QStringView section, QStringView key, QStringView defaultValue,
                            QString& buffer, int size, const QString& path);

// A write creates the file and the section when they are missing, and replaces the key's value
// or adds the key, leaving every other line byte for byte. The file is replaced atomically,
// keeping its permissions, its encoding and its line ends. Text that holds a line break or a
// NUL, an empty section or key, or a key with "=" is refused. Returns nonzero on success.
int WritePrivateProfileString(QStringView section, QStringView key, QStringView value,
                              const QString& path);

// The same write, telling why it did not write: the outcome, and for a failure the step that
// failed and its errno.
[[nodiscard]] WriteOutcome WriteProfileString(QStringView section, QStringView key,
                                              QStringView value, const QString& path);

// Several writes, one after another in their order, with the file replaced once: the file ends
// as it would after the single writes, and no reader ever sees only some of them.
[[nodiscard]] WriteOutcome WriteProfileStrings(const std::vector<KeyWrite>& writes,
                                               const QString& path);

// Reads the file into the process-wide cache (checked, and its section headers found; a file
// nobody has written for a while by its headers alone), so that the first read of it finds it
// there and no read scans for a header: start-up calls it on a thread of its own while the
// window is made. A file it cannot read or
// look through for want of memory is a file that cannot be read; it throws nothing.
void ReadProfileAhead(const QString& path);

// Whether a file is there that cannot be read: not a regular file, or one this user may not
// read.
[[nodiscard]] bool ProfileFileUnreadable(const QString& path);

// While one lives, the reads of this thread (and ProfileFileUnreadable) take each file's status
// once, where a read takes it each time (a window's load makes more than a hundred reads): an
// edit by another program meanwhile may go unseen until it ends. A write of this process is
// seen at once; writes always look at the file as it is now.
class SteadyReads {
 public:
  SteadyReads();
  ~SteadyReads();
  SteadyReads(const SteadyReads&) = delete;
  SteadyReads& operator=(const SteadyReads&) = delete;
};

// What the file holds while a write that depends on it is being made.
class StoredValues {
 public:
  explicit StoredValues(const IniReading& text) : text_(text) {}
  // The key's whole value with one pair of enclosing quotes removed; nothing when it is missing.
  [[nodiscard]] std::optional<QString> Read(QStringView section, QStringView key) const;

 private:
  const IniReading& text_;
};

// Writes made from what the file holds at the moment they are stored: no other writer comes
// between the reading and the writing, and the file is replaced once. `make` may be called
// twice (a first look at the file as the cache knows it, which spares the lock when every
// write is held already; then under the lock when the file has changed since): it must only
// compute, and its caller take the last call's result.
using WritesFrom = std::function<std::vector<KeyWrite>(const StoredValues&)>;
[[nodiscard]] WriteOutcome WriteProfileStringsFrom(const WritesFrom& make, const QString& path);

}  // namespace lanvik::platform

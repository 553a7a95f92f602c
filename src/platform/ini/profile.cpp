// SPDX-License-Identifier: MIT
#include "platform/ini/profile.h"

#include "platform/ini/file_cache.h"
#include "platform/ini/file_replace.h"
#include "platform/ini/ini_text.h"
#include "platform/ini/write_watcher.h"
#include "platform/system/codec.h"
#include "platform/system/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace lanvik::platform {
namespace {

QStringView StripQuotes(QStringView v) {
  if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
    return v.sliced(1, v.size() - 2);
  return v;
}

// Trailing blanks leave the default, but never its first character.
QStringView TrimDefault(QStringView d) {
  qsizetype e = d.size();
  while (e > 1 && d[e - 1] == u' ') --e;
  return d.first(e);
}

// The first `limit` characters, counted as code points so that a surrogate pair is never cut.
QStringView FirstChars(QStringView v, int limit, int& count) {
  qsizetype i = 0;
  count = 0;
  while (i < v.size() && count < limit) {
    i += (v[i].isHighSurrogate() && i + 1 < v.size() && v[i + 1].isLowSurrogate()) ? 2 : 1;
    ++count;
  }
  return v.first(i);
}

bool Refused(const KeyWrite& w) {
  return IniText::Refuses(w.section, w.key, w.value);
}

// Whether every write is refused: then nothing is tried.
bool AllRefused(const std::vector<KeyWrite>& writes) {
  return std::all_of(writes.begin(), writes.end(), Refused);
}

// Whether the text holds every write that is not refused: then nothing is to be done.
bool AllHeld(const std::vector<KeyWrite>& writes, const IniReading& text) {
  return std::all_of(writes.begin(), writes.end(),
                     [&](const KeyWrite& w) { return Refused(w) || text.Holds(w); });
}

// Whether the file as it is now (from the cache when it is provably unchanged) already holds
// every write: then nothing is to be done, and no lock is taken and no file made. A file
// changed since is seen by the check, so a write is never skipped for a value it no longer has.
bool AlreadyHeld(const std::vector<KeyWrite>& writes, const QString& path) {
  const Loaded now = Load(path);
  try {
    return now.reading && AllHeld(writes, *now.reading);
  } catch (const FileChangedSince&) {
    return false;  // the write then finds what the file holds now
  }
}

}  // namespace

int GetPrivateProfileString(QStringView section, QStringView key, QStringView defaultValue,
                            QString& buffer, int size, const QString& path) {
  buffer.clear();
  if (size <= 0) return 0;
  std::optional<QString> stored;
  try {
    try {
      const std::shared_ptr<const IniReading> text = LoadSteadily(path).reading;
      if (text) stored = text->Value(section, key);
    } catch (const FileChangedSince&) {
      // Changed in place, or replaced, since its headers were found: read whole, as it is now.
      const std::shared_ptr<const IniReading> text = Load(path, Read::Whole).reading;
      if (text) stored = text->Value(section, key);
    }
  } catch (const std::bad_alloc&) {
    // Memory ran out looking through the file: the key reads as missing.
    stored.reset();
  }
  const QStringView value = stored ? StripQuotes(*stored) : StripQuotes(TrimDefault(defaultValue));
  int count = 0;
  buffer = FirstChars(value, size - 1, count).toString();
  return count;
}

int WritePrivateProfileString(QStringView section, QStringView key, QStringView value,
                              const QString& path) {
  return WriteProfileString(section, key, value, path).stored() ? 1 : 0;
}

namespace {

// A write for which memory ran out fails, and the file stays as it was: the new bytes are
// made whole before anything replaces it.
template <typename Write>
WriteOutcome FailedWithoutMemory(Write write) {
  try {
    return write();
  } catch (const std::bad_alloc&) {
    return {ProfileWrite::Failed, {WriteStep::Write, ENOMEM}};
  }
}

// One read-modify-write of the file under its lock: the file as it is now goes to edit(),
// and what comes back replaces it in one rename.
template <typename Edit>
WriteOutcome Modify(const QString& path, Edit edit) {
  const auto failed = [](WriteStep step, int error) {
    return WriteOutcome{ProfileWrite::Failed, {step, error}};
  };
  errno = 0;
  const std::optional<QByteArray> file = FollowLinks(EncodePath(path));
  if (!file) return failed(WriteStep::Path, errno);
  FolderLock lock(FolderOf(*file));
  if (const WriteFailure locked = lock.Take(); locked.failed())
    return {ProfileWrite::Failed, locked};

  Loaded current = Load(path, Read::Whole);
  if (current.exists && !current.text)
    return failed(WriteStep::Read, 0);  // a file that cannot be read is never overwritten
  // A file that this user may not open for writing is not replaced either, although its folder
  // would let a new file take its place: its protection is the owner's word.
  if (current.exists && ::faccessat(AT_FDCWD, file->constData(), W_OK, AT_EACCESS) != 0)
    return failed(WriteStep::Permission, errno);
  if (!current.exists) current.text = std::make_shared<const IniText>();

  IniEdit change = edit(*current.text);
  // An edit fails only on a text the file's encoding cannot hold.
  const WriteFailure edited = change.outcome == ProfileWrite::Failed
                                  ? WriteFailure{WriteStep::Encoding, EILSEQ}
                                  : WriteFailure{};
  if (!change.after) return {change.outcome, edited};
  RemoveStaleTemporaries(*file);
  NewFile replacement(*file, change.after->bytes(), current.exists ? &current.status : nullptr);
  if (replacement.failure().failed()) return {ProfileWrite::Failed, replacement.failure()};
  // Watched from before it is seen under its name, with all its bytes written: every write to
  // it from then on is another's.
  const int watch = WatchForWrites(replacement.path());
  struct stat replaced {};
  if (const WriteFailure placing = replacement.PutInPlace(replaced); placing.failed()) {
    StopWatching(watch);
    return {ProfileWrite::Failed, placing};
  }
  RememberWritten(path, replaced, std::move(change.after), watch);
  // Several writes of which one could not be held store the others, and fail all the same.
  return {change.outcome, edited};
}

}  // namespace

WriteOutcome WriteProfileString(QStringView section, QStringView key, QStringView value,
                                const QString& path) {
  // Refused text never reaches the file, nor even the lock.
  if (IniText::Refuses(section, key, value)) return {ProfileWrite::Refused, {}};
  return FailedWithoutMemory([&]() -> WriteOutcome {
    if (AlreadyHeld({{section.toString(), key.toString(), value.toString()}}, path))
      return {ProfileWrite::Unchanged, {}};
    return Modify(path, [&](const IniText& text) { return text.Write(section, key, value); });
  });
}

void ReadProfileAhead(const QString& path) {
  Loaded loaded;
  try {
    loaded = Load(path);
    // A file held whole has its headers found now; one held by its headers has them already.
    if (loaded.text) loaded.text->FindAllSections();
  } catch (const std::bad_alloc&) {
    // Read whole, the file did not leave the memory to find its sections in: the window's own
    // reads would meet the same want part-way through, so it is a file that cannot be read.
    try {
      if (loaded.text) RememberUnreadable(path, loaded.status);
    } catch (const std::bad_alloc&) {
      // left as it was read: the window's reads then say what they find
    }
  }
}

bool ProfileFileUnreadable(const QString& path) {
  const Loaded loaded = LoadSteadily(path);
  return loaded.exists && !loaded.reading;
}

SteadyReads::SteadyReads() {
  BeginSteadyReads();
}

SteadyReads::~SteadyReads() {
  EndSteadyReads();
}

std::optional<QString> StoredValues::Read(QStringView section, QStringView key) const {
  const std::optional<QString> stored = text_.Value(section, key);
  if (!stored) return std::nullopt;
  return StripQuotes(*stored).toString();
}

WriteOutcome WriteProfileStrings(const std::vector<KeyWrite>& writes, const QString& path) {
  // Refused text never reaches the file, nor even the lock.
  if (AllRefused(writes)) return {ProfileWrite::Refused, {}};
  // Writes the file already holds are found below, from the file as it is now, without the lock.
  return WriteProfileStringsFrom([&](const StoredValues&) { return writes; }, path);
}

WriteOutcome WriteProfileStringsFrom(const WritesFrom& make, const QString& path) {
  return FailedWithoutMemory([&]() -> WriteOutcome {
    // The writes made from the file as it is now: when it already holds them all, there is
    // nothing to do, and no lock is taken (as for writes of values already stored).
    std::shared_ptr<const IniReading> seen = Load(path).reading;
    std::vector<KeyWrite> made;
    try {
      if (seen) {
        made = make(StoredValues(*seen));
        if (AllRefused(made)) return {ProfileWrite::Refused, {}};
        if (AllHeld(made, *seen)) return {ProfileWrite::Unchanged, {}};
      }
    } catch (const FileChangedSince&) {
      seen.reset();  // made under the lock, from what the file holds then
    }
    return Modify(path, [&](const IniText& text) {
      // The same file under the lock gives the same writes.
      const std::vector<KeyWrite> writes =
          seen && &text == seen.get() ? std::move(made) : make(StoredValues(text));
      return AllRefused(writes) ? IniEdit{ProfileWrite::Refused, {}} : text.WriteAll(writes);
    });
  });
}

}  // namespace lanvik::platform

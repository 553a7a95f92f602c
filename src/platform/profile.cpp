#include "platform/profile.h"

#include "platform/codec.h"
#include "platform/file_cache.h"
#include "platform/file_replace.h"
#include "platform/ini_text.h"
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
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

// Whether the file as it is now (from the cache when it is provably unchanged) already holds
// every write: then nothing is to be done, and no lock is taken and no file made. A file
// changed since is seen by the check, so a write is never skipped for a value it no longer has.
bool AlreadyHeld(const std::vector<KeyWrite>& writes, const QString& path) {
  const Loaded now = Load(path);
  return now.text && std::all_of(writes.begin(), writes.end(), [&](const KeyWrite& w) {
           return IniText::Refuses(w.section, w.key, w.value) || now.text->Holds(w);
         });
}

}  // namespace

int GetPrivateProfileString(QStringView section, QStringView key, QStringView defaultValue,
                            QString& buffer, int size, const QString& path) {
  buffer.clear();
  if (size <= 0) return 0;
  const std::shared_ptr<const IniText> text = Load(path).text;
  std::optional<QString> stored = text ? text->Value(section, key) : std::nullopt;
  const QStringView value = stored ? StripQuotes(*stored) : StripQuotes(TrimDefault(defaultValue));
  int count = 0;
  buffer = FirstChars(value, size - 1, count).toString();
  return count;
}

int WritePrivateProfileString(QStringView section, QStringView key, QStringView value,
                              const QString& path) {
  const ProfileWrite result = WriteProfileString(section, key, value, path);
  return result == ProfileWrite::Written || result == ProfileWrite::Unchanged ? 1 : 0;
}

namespace {

// One read-modify-write of the file under its lock: the file as it is now goes to edit(),
// and what comes back replaces it in one rename.
template <typename Edit>
ProfileWrite Modify(const QString& path, Edit edit) {
  const std::optional<QByteArray> file = FollowLinks(EncodePath(path));
  if (!file) return ProfileWrite::Failed;
  FolderLock lock(FolderOf(*file));
  if (!lock.Take()) return ProfileWrite::Failed;

  Loaded current = Load(path);
  if (current.exists && !current.text)
    return ProfileWrite::Failed;  // a file that cannot be read is never overwritten
  // A file that this user may not open for writing is not replaced either, although its folder
  // would let a new file take its place: its protection is the owner's word.
  if (current.exists && ::faccessat(AT_FDCWD, file->constData(), W_OK, AT_EACCESS) != 0)
    return ProfileWrite::Failed;
  if (!current.exists) current.text = std::make_shared<const IniText>();

  IniEdit change = edit(*current.text);
  if (!change.after) return change.outcome;
  RemoveStaleTemporaries(*file);
  struct stat replaced {};
  int watch = -1;
  if (!ReplaceFile(*file, change.after->bytes(), current.exists ? &current.status : nullptr,
                   replaced, &watch))
    return ProfileWrite::Failed;
  RememberWritten(path, replaced, std::move(change.after), watch);
  // Several writes of which one could not be held store the others, and fail all the same.
  return change.outcome;
}

}  // namespace

ProfileWrite WriteProfileString(QStringView section, QStringView key, QStringView value,
                                const QString& path) {
  // Refused text never reaches the file, nor even the lock.
  if (IniText::Refuses(section, key, value)) return ProfileWrite::Refused;
  if (AlreadyHeld({{section.toString(), key.toString(), value.toString()}}, path))
    return ProfileWrite::Unchanged;
  return Modify(path, [&](const IniText& text) { return text.Write(section, key, value); });
}

void ReadProfileAhead(const QString& path) {
  const Loaded loaded = Load(path);
  if (loaded.text) loaded.text->FindAllSections();
}

bool ProfileFileUnreadable(const QString& path) {
  const Loaded loaded = Load(path);
  return loaded.exists && !loaded.text;
}

std::optional<QString> StoredValues::Read(QStringView section, QStringView key) const {
  const std::optional<QString> stored = text_.Value(section, key);
  if (!stored) return std::nullopt;
  return StripQuotes(*stored).toString();
}

ProfileWrite WriteProfileStrings(const std::vector<KeyWrite>& writes, const QString& path) {
  // Refused text never reaches the file, nor even the lock.
  if (std::all_of(writes.begin(), writes.end(),
                  [](const KeyWrite& w) { return IniText::Refuses(w.section, w.key, w.value); }))
    return ProfileWrite::Refused;
  if (AlreadyHeld(writes, path)) return ProfileWrite::Unchanged;
  return WriteProfileStringsFrom([&](const StoredValues&) { return writes; }, path);
}

ProfileWrite WriteProfileStringsFrom(const WritesFrom& make, const QString& path) {
  const auto refused = [](const std::vector<KeyWrite>& writes) {
    return std::all_of(writes.begin(), writes.end(), [](const KeyWrite& w) {
      return IniText::Refuses(w.section, w.key, w.value);
    });
  };
  // The writes made from the file as it is now: when it already holds them all, there is
  // nothing to do, and no lock is taken (as for writes of values already stored).
  const std::shared_ptr<const IniText> seen = Load(path).text;
  std::vector<KeyWrite> made;
  if (seen) {
    made = make(StoredValues(*seen));
    if (refused(made)) return ProfileWrite::Refused;
    if (std::all_of(made.begin(), made.end(), [&](const KeyWrite& w) {
          return IniText::Refuses(w.section, w.key, w.value) || seen->Holds(w);
        }))
      return ProfileWrite::Unchanged;
  }
  return Modify(path, [&](const IniText& text) {
    // The same file under the lock gives the same writes.
    const std::vector<KeyWrite> writes =
        &text == seen.get() ? std::move(made) : make(StoredValues(text));
    return refused(writes) ? IniEdit{ProfileWrite::Refused, {}} : text.WriteAll(writes);
  });
}

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#include "platform/ini/file_cache.h"

#include "platform/ini/write_watcher.h"
#include "platform/system/codec.h"
#include "platform/system/fd.h"
#include "platform/system/thread_safety.h"

#include <QHash>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <new>
#include <optional>
#include <utility>

namespace lanvik::platform {
namespace {

using Signature = FileSignature;

// File times are coarse: two edits of the same size within one tick of the times leave the
// same signature. So an entry proves the file unchanged only when the file was already older
// than a tick when it was read; a younger one, such as the file just written, is read again at
// every access and its bytes compared with the entry's (it is parsed again only when they
// differ). A file system that keeps times finer than a millisecond stamps a file with the
// kernel's clock, whose tick is at most 10 ms; one that keeps whole seconds (two, on FAT) or
// hundredths shows it in the fraction of the time, which then is whole milliseconds: such
// files wait two seconds.
constexpr std::chrono::milliseconds kFineTick{50};
constexpr std::chrono::seconds kCoarseTick{2};

struct CacheEntry {
  Signature signature;
  bool settled = false;  // the file was last changed (and its times set) well before it was read
  // The whole text, or the file's headers (a settled file); both null: the file could not be
  // read for want of memory, and is a file that cannot be read while its status is unchanged.
  std::shared_ptr<const IniText> text;
  std::shared_ptr<const IniSections> sections;
  int watch = -1;  // a file this process wrote, watched for writes of others since
};

std::chrono::nanoseconds Since(const timespec& from, const timespec& to) {
  return std::chrono::seconds(to.tv_sec - from.tv_sec) +
         std::chrono::nanoseconds(to.tv_nsec - from.tv_nsec);
}

bool OlderThanATick(const timespec& time, const timespec& readAt) {
  const bool fine = time.tv_nsec % 1000000 != 0;
  return Since(time, readAt) >
         (fine ? std::chrono::nanoseconds(kFineTick) : std::chrono::nanoseconds(kCoarseTick));
}

// Another program may set the modification time back after an edit (an editor that keeps it,
// a sync tool), so an old modification time alone proves nothing; the status time, which no
// program can set, tells when the file was last changed.
bool SettledAt(const Signature& signature, const timespec& readAt) {
  return OlderThanATick(signature.mtime, readAt) && OlderThanATick(signature.ctime, readAt);
}

timespec Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// The cache's lock is taken before the watcher's.
Mutex cacheMutex;
QHash<QString, CacheEntry> cache GUARDED_BY(cacheMutex);
constexpr qsizetype kCachedFiles = 8;

// Files are read from the disk one at a time: the read-ahead at start-up and the window's first
// read then read the file once, the second finding it in the cache, instead of both reading it
// whole at once. Taken before cacheMutex.
Mutex readMutex ACQUIRED_BEFORE(cacheMutex);

// Whether the open file holds exactly these bytes (nothing when it cannot be read). It is read
// in pieces, so that a young file read again costs no second copy of it.
std::optional<bool> HoldsBytes(int fd, const QByteArray& known) {
  char piece[65536];
  qsizetype at = 0;
  for (;;) {
    const ssize_t n = ::read(fd, piece, sizeof piece);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return at == known.size();
    if (n > known.size() - at ||
        std::memcmp(piece, known.constData() + at, static_cast<size_t>(n)) != 0)
      return false;
    at += n;
  }
}

std::optional<QByteArray> ReadAll(int fd, off_t sizeHint) {
  QByteArray bytes(static_cast<qsizetype>(sizeHint) + 1, Qt::Uninitialized);
  qsizetype used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2 + 4096);
    const ssize_t n = ::read(fd, bytes.data() + used, static_cast<size_t>(bytes.size() - used));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    used += n;
  }
  bytes.truncate(used);
  return bytes;
}

void Remember(const QString& path, const Signature& signature, const timespec& readAt,
              std::shared_ptr<const IniText> text, int watch = -1,
              std::shared_ptr<const IniSections> sections = nullptr) {
  MutexLock lock(cacheMutex);
  if (cache.size() >= kCachedFiles && !cache.contains(path)) {
    for (const CacheEntry& e : std::as_const(cache)) StopWatching(e.watch);
    cache.clear();
  }
  if (const auto it = cache.constFind(path); it != cache.constEnd() && it->watch != watch)
    StopWatching(it->watch);
  cache.insert(path, CacheEntry{signature, SettledAt(signature, readAt), std::move(text),
                                std::move(sections), watch});
}

// The statuses steady reads on this thread took, by path (nothing for a file there was not).
struct SteadyStatuses {
  int depth = 0;
  QHash<QString, std::optional<struct stat>> taken;
};
thread_local SteadyStatuses steady;

// The file as it is, or as `taken` says it was (a status taken already; null: taken now).
Loaded LoadAt(const QString& path, Read read, const std::optional<struct stat>* taken) {
  const QByteArray name = EncodePath(path);
  Loaded loaded;
  struct stat& st = loaded.status;
  if (taken) {
    if (!*taken) return loaded;
    st = **taken;
  } else if (::stat(name.constData(), &st) != 0) {
    return loaded;
  }
  loaded.exists = true;
  // Only a regular file is a settings file: a FIFO, a device or a folder is one that cannot be
  // read (nor written), and is never opened, since opening one may block.
  if (!S_ISREG(st.st_mode)) return loaded;
  MutexLock reading(readMutex);
  std::shared_ptr<const IniText> known;
  {
    MutexLock lock(cacheMutex);
    const auto it = cache.constFind(path);
    if (it != cache.constEnd()) {
      const bool unreadable = !it->text && !it->sections;
      if (it->signature == Signature(st) &&
          (unreadable || it->settled || (it->watch >= 0 && !WrittenToSince(it->watch)))) {
        // A file held by its headers is read whole when that is asked for.
        if (it->text || read == Read::AsAsked || unreadable) {
          loaded.text = it->text;
          loaded.reading = it->text ? std::shared_ptr<const IniReading>(it->text)
                                    : std::shared_ptr<const IniReading>(it->sections);
          return loaded;
        }
      } else {
        known = it->text;
      }
    }
  }
  const timespec readAt = Now();
  // O_NONBLOCK: a file swapped for a FIFO since the status was taken does not block the open.
  Fd fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return loaded;
  std::shared_ptr<const IniSections> sections;
  try {
    if (known && known->bytes().size() == st.st_size) {
      const std::optional<bool> same = HoldsBytes(fd.get(), known->bytes());
      if (!same) return loaded;
      if (*same)
        loaded.text = known;
      else if (::lseek(fd.get(), 0, SEEK_SET) != 0)
        return loaded;
    }
    known.reset();
    // A file older than a tick is known by its headers, its sections read as they are asked
    // for: a read of two sections of a large file holds those two. A younger one is read whole,
    // since every access reads it again to compare.
    if (!loaded.text && read == Read::AsAsked && SettledAt(Signature(st), readAt)) {
      bool failed = false;
      sections = IniSections::Scan(fd, st, failed);
      if (failed) return loaded;
      if (!sections && ::lseek(fd.get(), 0, SEEK_SET) != 0) return loaded;
    }
    if (!loaded.text && !sections) {
      auto bytes = ReadAll(fd.get(), st.st_size);
      if (!bytes) return loaded;
      loaded.text = std::make_shared<const IniText>(std::move(*bytes));
    }
  } catch (const std::bad_alloc&) {
    // A file too large for the memory Lanvik may have is a file that cannot be read: the
    // window starts without it, and no write replaces it.
    loaded.text.reset();
    sections.reset();
  }
  if (loaded.text)
    loaded.reading = loaded.text;
  else
    loaded.reading = sections;
  Remember(path, Signature(st), readAt, loaded.text, -1, std::move(sections));
  return loaded;
}

}  // namespace

Loaded Load(const QString& path, Read read) {
  return LoadAt(path, read, nullptr);
}

void BeginSteadyReads() {
  ++steady.depth;
}

void EndSteadyReads() {
  if (--steady.depth == 0) steady.taken.clear();
}

Loaded LoadSteadily(const QString& path) {
  if (steady.depth == 0) return Load(path);
  const auto it = steady.taken.constFind(path);
  const Loaded loaded = LoadAt(path, Read::AsAsked, it == steady.taken.constEnd() ? nullptr : &*it);
  // The status the text now in the cache was read at, when the file was read again.
  steady.taken.insert(path,
                      loaded.exists ? std::optional<struct stat>(loaded.status) : std::nullopt);
  return loaded;
}

void RememberUnreadable(const QString& path, const struct stat& status) {
  Remember(path, Signature(status), Now(), nullptr);
}

void RememberWritten(const QString& path, const struct stat& status,
                     std::shared_ptr<const IniText> text, int watch) {
  steady.taken.remove(path);  // this process's own write is seen by the reads after it
  Remember(path, Signature(status), Now(), std::move(text), watch);
}

}  // namespace lanvik::platform

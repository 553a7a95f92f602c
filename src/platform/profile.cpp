#include "platform/profile.h"

#include "platform/codec.h"
#include "platform/ini_text.h"
#include "platform/paths.h"

#include <QHash>
#include <QSet>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace lanvik::platform {
namespace {

// What tells one state of a file from another: a replaced file has a new inode, an edited one a
// new size or modification time, and a rename changes the status time.
struct Signature {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};

  explicit Signature(const struct stat& st)
      : dev(st.st_dev), ino(st.st_ino), size(st.st_size), mtime(st.st_mtim), ctime(st.st_ctim) {}
  bool operator==(const Signature& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
           mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec &&
           ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

// File times are coarse (a clock tick, or whole seconds on some file systems): two edits of the
// same size within one tick leave the same signature. So an entry proves the file unchanged
// only when the file was already older than this when it was read; a younger one, such as the
// file just written, is read again at every access and its bytes compared with the entry's (it
// is parsed again only when they differ).
constexpr std::chrono::seconds kTimeGranularity{2};

struct CacheEntry {
  Signature signature;
  bool settled = false;  // the file's modification time was well before it was read
  std::shared_ptr<const IniText> text;
};

bool SettledAt(const Signature& signature, const timespec& readAt) {
  return signature.mtime.tv_sec + kTimeGranularity.count() < readAt.tv_sec;
}

timespec Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

std::mutex cacheMutex;
QHash<QString, CacheEntry> cache;
constexpr qsizetype kCachedFiles = 8;

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads the whole file, in one call when it is as long as its status said.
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

bool WriteAll(int fd, const QByteArray& bytes) {
  const char* p = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    left -= n;
  }
  return true;
}

void Remember(const QString& path, const Signature& signature, const timespec& readAt,
              std::shared_ptr<const IniText> text) {
  std::lock_guard lock(cacheMutex);
  if (cache.size() >= kCachedFiles && !cache.contains(path)) cache.clear();
  cache.insert(path, CacheEntry{signature, SettledAt(signature, readAt), std::move(text)});
}

// The file as it is now, with the status it was checked against. The text comes from the cache
// when the file is provably unchanged, else it is read afresh. No text: there is no file, or it
// cannot be read.
struct Loaded {
  bool exists = false;
  struct stat status {};
  std::shared_ptr<const IniText> text;
};

Loaded Load(const QString& path) {
  const QByteArray name = EncodePath(path);
  Loaded loaded;
  struct stat& st = loaded.status;
  if (::stat(name.constData(), &st) != 0) return loaded;
  loaded.exists = true;
  // Only a regular file is a settings file: a FIFO, a device or a folder is one that cannot be
  // read (nor written), and is never opened, since opening one may block.
  if (!S_ISREG(st.st_mode)) return loaded;
  std::shared_ptr<const IniText> known;
  {
    std::lock_guard lock(cacheMutex);
    const auto it = cache.constFind(path);
    if (it != cache.constEnd()) {
      if (it->settled && it->signature == Signature(st)) {
        loaded.text = it->text;
        return loaded;
      }
      known = it->text;
    }
  }
  const timespec readAt = Now();
  // O_NONBLOCK: a file swapped for a FIFO since the status was taken does not block the open.
  Fd fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return loaded;
  auto bytes = ReadAll(fd.get(), st.st_size);
  if (!bytes) return loaded;
  loaded.text = known && known->bytes() == *bytes
                    ? known
                    : std::make_shared<const IniText>(std::move(*bytes));
  Remember(path, Signature(st), readAt, loaded.text);
  return loaded;
}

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

// A temporary file is named after the settings file and this, then six random characters.
constexpr char kTemporarySuffix[] = ".tmp-";

// Temporary files are only ever written under the lock, so any found while holding it were
// left by a writer that was killed. Such litter is rare and a folder of programs may be large,
// so each process looks for it once per settings file, at its first write. The lock file that
// earlier versions kept beside the settings file goes too: the folder is locked instead.
void RemoveStaleTemporaries(const QByteArray& file) {
  {
    static std::mutex mutex;
    static QSet<QByteArray> done;
    std::lock_guard lock(mutex);
    if (done.contains(file)) return;
    done.insert(file);
  }
  const QByteArray folder = FolderOf(file);
  const QByteArray base = file.mid(file.lastIndexOf('/') + 1);
  const QByteArray prefix = base + kTemporarySuffix;
  const QByteArray oldLock = base + ".lock";
  DIR* dir = ::opendir(folder.constData());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strncmp(entry->d_name, prefix.constData(), static_cast<size_t>(prefix.size())) == 0 ||
        oldLock == entry->d_name)
      (void)::unlinkat(::dirfd(dir), entry->d_name, 0);  // best effort: it is only litter
  }
  ::closedir(dir);
}

// Writers take turns on the folder that holds the file. flock() works on a descriptor opened
// only for reading, so whoever may write the file can lock it, whoever locked it before, and
// no lock file is left beside the settings file. The lock ends with the process that holds
// it.
class FolderLock {
 public:
  explicit FolderLock(const QByteArray& folder)
      : fd_(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

  [[nodiscard]] bool Take() {
    if (fd_.get() < 0) return false;
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return true;
    return errno == EWOULDBLOCK && Wait();
  }

 private:
  // flock() has no timed form, and a writer that is stuck must not hang this one: the kernel's
  // wait, which hands the lock on in turn, runs on a thread of its own, and a lock not had
  // within a second fails the write. The thread shares the descriptor's lock (a dup() of it),
  // and lets go of a lock it got too late.
  bool Wait() {
    struct State {
      std::mutex mutex;
      std::condition_variable done;
      std::optional<bool> locked;
      bool abandoned = false;
    };
    const auto state = std::make_shared<State>();
    const int shared = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
    if (shared < 0) return false;
    try {
      std::thread([state, shared] {
        int r;
        while ((r = ::flock(shared, LOCK_EX)) != 0 && errno == EINTR) {
        }
        std::lock_guard lock(state->mutex);
        if (r == 0 && state->abandoned) (void)::flock(shared, LOCK_UN);
        ::close(shared);
        state->locked = r == 0;
        state->done.notify_all();
      }).detach();
    } catch (const std::system_error&) {
      ::close(shared);
      return false;
    }
    constexpr auto kPatience = std::chrono::seconds(1);
    std::unique_lock lock(state->mutex);
    if (!state->done.wait_for(lock, kPatience, [&] { return state->locked.has_value(); })) {
      state->abandoned = true;
      return false;
    }
    return *state->locked;
  }

  Fd fd_;
};

mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Freeing the blocks of a replaced file can wait for the disk (a file system that discards
// freed blocks waits for each discard), and that happens when its last reference goes. So the
// old file is held across the rename and let go here, by a thread of its own, off the writer's
// time. Without that thread, or when writes come faster than it lets files go, the file is
// let go at once, so that no more than a few old files ever hold their space.
class Releaser {
 public:
  static Releaser& Get() {
    static Releaser* instance = new Releaser;  // never destroyed: its thread outlives main()
    return *instance;
  }

  void Release(int fd) {
    if (fd < 0) return;
    {
      std::lock_guard lock(mutex_);
      if (held_ < kHeldAtMost && Started()) {
        ++held_;
        fds_.push_back(fd);
        wake_.notify_one();
        return;
      }
    }
    ::close(fd);
  }

 private:
  // Under the lock.
  bool Started() {
    if (!started_) {
      try {
        std::thread([this] { Run(); }).detach();
        started_ = true;
      } catch (const std::system_error&) {
        return false;
      }
    }
    return true;
  }

  [[noreturn]] void Run() {
    std::vector<int> fds;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !fds_.empty(); });
        fds.swap(fds_);
      }
      for (const int fd : fds) ::close(fd);
      std::lock_guard lock(mutex_);
      held_ -= fds.size();
      fds.clear();
    }
  }

  static constexpr size_t kHeldAtMost = 4;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<int> fds_;  // waiting to be let go
  size_t held_ = 0;       // those and the ones being let go
  bool started_ = false;
};

// Gives the file (links already followed) the bytes; `replaced` gets the status of the new
// file. The new file keeps the old one's permissions, owner and group: a write that cannot give
// it them fails rather than hand the file to whoever ran Lanvik.
bool ReplaceFile(const QByteArray& name, const QByteArray& bytes, const struct stat* old,
                 struct stat& replaced) {
  QByteArray tmpl = name + kTemporarySuffix + "XXXXXX";
  Fd fd(::mkostemp(tmpl.data(), O_CLOEXEC));
  if (fd.get() < 0) return false;
  bool ok = WriteAll(fd.get(), bytes) &&
            ::fchmod(fd.get(), old ? old->st_mode & 07777 : NewFileMode()) == 0;
  if (ok && old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()))
    ok = ::fchown(fd.get(), old->st_uid, old->st_gid) == 0;
  // The data reaches the disk before the rename does, so that a power cut leaves the old file
  // or the new one, never an empty one, on any file system.
  ok = ok && ::fdatasync(fd.get()) == 0;
  // rename() replaces the file in one step: a reader or a killed writer never sees it half
  // written.
  const int held = ok ? ::open(name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
  ok = ok && ::rename(tmpl.constData(), name.constData()) == 0;
  Releaser::Get().Release(held);
  if (!ok) ::unlink(tmpl.constData());
  // Its status after the rename, which changed its status time. Without it the cache only
  // fails to prove the file current, and the next read reads it again.
  if (ok && ::fstat(fd.get(), &replaced) != 0) replaced = {};
  return ok;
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
  if (!ReplaceFile(*file, change.after->bytes(), current.exists ? &current.status : nullptr,
                   replaced))
    return ProfileWrite::Failed;
  Remember(path, Signature(replaced), Now(), std::move(change.after));
  // Several writes of which one could not be held store the others, and fail all the same.
  return change.outcome;
}

}  // namespace

ProfileWrite WriteProfileString(QStringView section, QStringView key, QStringView value,
                                const QString& path) {
  // Refused text never reaches the file, nor even the lock.
  if (IniText::Refuses(section, key, value)) return ProfileWrite::Refused;
  return Modify(path, [&](const IniText& text) { return text.Write(section, key, value); });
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
  return WriteProfileStringsFrom([&](const StoredValues&) { return writes; }, path);
}

ProfileWrite WriteProfileStringsFrom(const WritesFrom& make, const QString& path) {
  const auto refused = [](const std::vector<KeyWrite>& writes) {
    return std::all_of(writes.begin(), writes.end(), [](const KeyWrite& w) {
      return IniText::Refuses(w.section, w.key, w.value);
    });
  };
  return Modify(path, [&](const IniText& text) {
    const std::vector<KeyWrite> writes = make(StoredValues(text));
    return refused(writes) ? IniEdit{ProfileWrite::Refused, {}} : text.WriteAll(writes);
  });
}

}  // namespace lanvik::platform

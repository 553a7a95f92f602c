#include "platform/file_replace.h"

#include "platform/file_cache.h"

#include "platform/paths.h"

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
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace lanvik::platform {
namespace {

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

// A temporary file is named after the settings file and this, then six random characters.
constexpr char kTemporarySuffix[] = ".tmp-";

}  // namespace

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

FolderLock::FolderLock(const QByteArray& folder)
    : fd_(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

bool FolderLock::Take() {
  if (fd_.get() < 0) return false;
  if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return true;
  return errno == EWOULDBLOCK && Wait();
}

// flock() has no timed form, and a writer that is stuck must not hang this one: the kernel's
// wait, which hands the lock on in turn, runs on a thread of its own, and a lock not had within
// a second fails the write. The thread shares the descriptor's lock (a dup() of it), and lets
// go of a lock it got too late.
bool FolderLock::Wait() {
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

namespace {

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

}  // namespace

bool ReplaceFile(const QByteArray& name, const QByteArray& bytes, const struct stat* old,
                 struct stat& replaced, int* watch) {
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
  // Watched from before it is seen under its name, with all its bytes written: every write to
  // it from then on is another's.
  if (watch) *watch = ok ? WatchForWrites(tmpl) : -1;
  // rename() replaces the file in one step: a reader or a killed writer never sees it half
  // written.
  const int held = ok ? ::open(name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
  ok = ok && ::rename(tmpl.constData(), name.constData()) == 0;
  Releaser::Get().Release(held);
  if (!ok) {
    ::unlink(tmpl.constData());
    if (watch) StopWatching(std::exchange(*watch, -1));
  }
  // Its status after the rename, which changed its status time. Without it the cache only
  // fails to prove the file current, and the next read reads it again.
  if (ok && ::fstat(fd.get(), &replaced) != 0) replaced = {};
  return ok;
}

}  // namespace lanvik::platform

#include "platform/file_replace.h"

#include "platform/file_cache.h"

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
    if (n == 0) errno = EIO;  // a write that writes nothing, and says no more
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
    : folder_(folder), fd_(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

WriteFailure FolderLock::Take() {
  if (fd_.get() < 0) return {WriteStep::Lock, errno};
  if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return {};
  if (errno != EWOULDBLOCK) return {WriteStep::Lock, errno};
  return Wait();
}

namespace {

// The wait for a folder's lock that is going on. flock() has no timed form and cannot be
// called off, so a wait given up after a second goes on, on its thread, until the holder lets
// go. The next write of that folder waits on the same one instead of starting another: a
// stuck writer costs one thread and one descriptor, however many writes it fails.
struct LockWait {
  std::mutex mutex;
  std::condition_variable done;
  int fd = -1;                 // a dup() of the descriptor it was started for; -1 once let go
  std::optional<bool> locked;  // set when the kernel's wait returned
  int error = 0;               // its errno when it failed
  int wanting = 0;             // FolderLocks waiting for it now: the first one takes its lock
};

// The waits going on, by folder. Never destroyed: a wait's thread may outlive main().
struct LockWaits {
  std::mutex mutex;
  QHash<QByteArray, std::shared_ptr<LockWait>> byFolder;  // under mutex
};
LockWaits& Waits() {
  static LockWaits* waits = new LockWaits;
  return *waits;
}

void AwaitLock(const std::shared_ptr<LockWait>& wait, const QByteArray& folder, int fd) {
  int r;
  while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  const int error = r == 0 ? 0 : errno;
  {
    std::lock_guard lock(wait->mutex);
    wait->locked = r == 0;
    wait->error = error;
    // A lock got when nobody waits for it any more is let go at once.
    if (r != 0 || wait->wanting == 0) {
      if (r == 0) (void)::flock(fd, LOCK_UN);
      ::close(fd);
      wait->fd = -1;
    }
    wait->done.notify_all();
  }
  std::lock_guard lock(Waits().mutex);
  const auto it = Waits().byFolder.constFind(folder);
  if (it != Waits().byFolder.constEnd() && *it == wait) Waits().byFolder.erase(it);
}

}  // namespace

// The kernel's wait, which hands the lock on in turn, runs on a thread of its own (LockWait),
// and a lock not had within a second fails the write rather than hang the program. The wait
// locks a dup() of a descriptor of the folder, and whoever takes its lock keeps that dup.
WriteFailure FolderLock::Wait() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    std::shared_ptr<LockWait> wait;
    {
      std::lock_guard lock(Waits().mutex);
      std::shared_ptr<LockWait>& slot = Waits().byFolder[folder_];
      if (slot) {
        std::lock_guard ended(slot->mutex);
        if (slot->locked) slot.reset();  // it has ended: its thread is about to forget it
      }
      if (!slot) {
        auto fresh = std::make_shared<LockWait>();
        fresh->fd = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
        if (fresh->fd < 0) {
          const int error = errno;
          Waits().byFolder.remove(folder_);
          return {WriteStep::Lock, error};
        }
        try {
          std::thread(AwaitLock, fresh, folder_, fresh->fd).detach();
        } catch (const std::system_error& e) {
          ::close(fresh->fd);
          Waits().byFolder.remove(folder_);
          return {WriteStep::Lock, e.code().value()};
        }
        slot = std::move(fresh);
      }
      wait = slot;
    }
    std::unique_lock lock(wait->mutex);
    ++wait->wanting;
    const bool ended =
        wait->done.wait_until(lock, deadline, [&] { return wait->locked.has_value(); });
    --wait->wanting;
    if (!ended) return {WriteStep::Lock, EWOULDBLOCK};
    if (!*wait->locked) return {WriteStep::Lock, wait->error};
    if (wait->fd >= 0) {
      fd_.Reset(std::exchange(wait->fd, -1));  // the lock is held on that descriptor
      return {};
    }
    // Another writer of this process took that lock: try again, until the second is up.
    lock.unlock();
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return {};
    if (errno != EWOULDBLOCK) return {WriteStep::Lock, errno};
    if (std::chrono::steady_clock::now() >= deadline) return {WriteStep::Lock, EWOULDBLOCK};
  }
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

WriteFailure ReplaceFile(const QByteArray& name, const QByteArray& bytes, const struct stat* old,
                         struct stat& replaced, int* watch) {
  if (watch) *watch = -1;
  QByteArray tmpl = name + kTemporarySuffix + "XXXXXX";
  Fd fd(::mkostemp(tmpl.data(), O_CLOEXEC));
  if (fd.get() < 0) return {WriteStep::Create, errno};
  WriteFailure failure;
  const auto fail = [&](WriteStep step) {
    failure = {step, errno};
    return false;
  };
  bool ok = (WriteAll(fd.get(), bytes) || fail(WriteStep::Write)) &&
            (::fchmod(fd.get(), old ? old->st_mode & 07777 : NewFileMode()) == 0 ||
             fail(WriteStep::Owner));
  if (ok && old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()))
    ok = ::fchown(fd.get(), old->st_uid, old->st_gid) == 0 || fail(WriteStep::Owner);
  // The data reaches the disk before the rename does, so that a power cut leaves the old file
  // or the new one, never an empty one, on any file system.
  ok = ok && (::fdatasync(fd.get()) == 0 || fail(WriteStep::Flush));
  // Watched from before it is seen under its name, with all its bytes written: every write to
  // it from then on is another's.
  if (watch) *watch = ok ? WatchForWrites(tmpl) : -1;
  // rename() replaces the file in one step: a reader or a killed writer never sees it half
  // written.
  const int held = ok ? ::open(name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
  ok = ok && (::rename(tmpl.constData(), name.constData()) == 0 || fail(WriteStep::Rename));
  Releaser::Get().Release(held);
  if (!ok) {
    ::unlink(tmpl.constData());
    if (watch) StopWatching(std::exchange(*watch, -1));
    return failure;
  }
  // Its status after the rename, which changed its status time. Without it the cache only
  // fails to prove the file current, and the next read reads it again.
  if (::fstat(fd.get(), &replaced) != 0) replaced = {};
  return {};
}

}  // namespace lanvik::platform

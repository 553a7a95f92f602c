// SPDX-License-Identifier: MIT
#include "platform/ini/file_replace.h"

#include "platform/system/paths.h"
#include "platform/system/thread_safety.h"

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

Mutex cleanedMutex;
QSet<QByteArray> cleaned GUARDED_BY(cleanedMutex);  // the files whose folders were cleaned

}  // namespace

// Temporary files are only ever written under the lock, so any found while holding it were
// left by a writer that was killed. Such litter is rare and a folder of programs may be large,
// so each process looks for it once per settings file, at its first write. The lock file that
// earlier versions kept beside the settings file goes too: the folder is locked instead.
void RemoveStaleTemporaries(const QByteArray& file) {
  {
    MutexLock lock(cleanedMutex);
    if (cleaned.contains(file)) return;
    cleaned.insert(file);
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
  Mutex mutex;
  std::condition_variable_any done;
  // a descriptor of the folder of its own, not shared with any FolderLock's; -1 once let go
  int fd GUARDED_BY(mutex) = -1;
  std::optional<bool> locked GUARDED_BY(mutex);  // set when the kernel's wait returned
  int error GUARDED_BY(mutex) = 0;               // its errno when it failed
  // FolderLocks waiting for it now: the first one takes its lock
  int wanting GUARDED_BY(mutex) = 0;
};

// The waits going on, by folder. Its lock is taken before a wait's.
struct LockWaits {
  // Never destroyed: a wait's thread may outlive main().
  static LockWaits& Instance() {
    static LockWaits* instance = new LockWaits;
    return *instance;
  }

  Mutex mutex;
  QHash<QByteArray, std::shared_ptr<LockWait>> byFolder GUARDED_BY(mutex);
};

void AwaitLock(const std::shared_ptr<LockWait>& wait, const QByteArray& folder, int fd) {
  int r;
  while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  const int error = r == 0 ? 0 : errno;
  {
    MutexLock lock(wait->mutex);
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
  LockWaits& waits = LockWaits::Instance();
  MutexLock lock(waits.mutex);
  const auto it = waits.byFolder.constFind(folder);
  if (it != waits.byFolder.constEnd() && *it == wait) waits.byFolder.erase(it);
}

}  // namespace

// The kernel's wait, which hands the lock on in turn, runs on a thread of its own (LockWait),
// and a lock not had within a second fails the write rather than hang the program. The wait
// locks a descriptor of the folder opened for it alone, and whoever takes its lock keeps that
// descriptor. Not a dup() of the descriptor of the write that started the wait: a lock belongs
// to the open file, which a dup() shares, so when another write of this process took the lock,
// that one's own try would find the lock its own and both would write.
WriteFailure FolderLock::Wait() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  LockWaits& waits = LockWaits::Instance();
  for (;;) {
    std::shared_ptr<LockWait> wait;
    {
      MutexLock lock(waits.mutex);
      std::shared_ptr<LockWait>& slot = waits.byFolder[folder_];
      if (slot) {
        LockWait& going = *slot;
        MutexLock ended(going.mutex);
        if (going.locked) slot.reset();  // it has ended: its thread is about to forget it
      }
      if (!slot) {
        auto fresh = std::make_shared<LockWait>();
        // Known to nobody else until it is in the slot.
        const int shared = ::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (shared < 0) {
          const int error = errno;
          waits.byFolder.remove(folder_);
          return {WriteStep::Lock, error};
        }
        {
          MutexLock own(fresh->mutex);
          fresh->fd = shared;
        }
        try {
          std::thread(AwaitLock, fresh, folder_, shared).detach();
        } catch (const std::system_error& e) {
          ::close(shared);
          waits.byFolder.remove(folder_);
          return {WriteStep::Lock, e.code().value()};
        }
        slot = std::move(fresh);
      }
      wait = slot;
    }
    {
      LockWait& w = *wait;
      MutexLock lock(w.mutex);
      ++w.wanting;
      while (!w.locked && w.done.wait_until(w.mutex, deadline) == std::cv_status::no_timeout) {
      }
      --w.wanting;
      if (!w.locked) return {WriteStep::Lock, EWOULDBLOCK};
      if (!*w.locked) return {WriteStep::Lock, w.error};
      if (w.fd >= 0) {
        fd_.Reset(std::exchange(w.fd, -1));  // the lock is held on that descriptor
        return {};
      }
    }
    // Another writer of this process took that lock: try again, until the second is up.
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
  static Releaser& Instance() {
    static Releaser* instance = new Releaser;  // never destroyed: its thread outlives main()
    return *instance;
  }

  void Release(int fd) {
    if (fd < 0) return;
    {
      MutexLock lock(mutex_);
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
  bool Started() REQUIRES(mutex_) {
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
        MutexLock lock(mutex_);
        while (fds_.empty()) wake_.wait(mutex_);
        fds.swap(fds_);
      }
      for (const int fd : fds) ::close(fd);
      MutexLock lock(mutex_);
      held_ -= fds.size();
      fds.clear();
    }
  }

  static constexpr size_t kHeldAtMost = 4;
  Mutex mutex_;
  std::condition_variable_any wake_;
  std::vector<int> fds_ GUARDED_BY(mutex_);  // waiting to be let go
  size_t held_ GUARDED_BY(mutex_) = 0;       // those and the ones being let go
  bool started_ GUARDED_BY(mutex_) = false;
};

}  // namespace

NewFile::NewFile(const QByteArray& name, const QByteArray& bytes, const struct stat* old)
    : name_(name),
      temporary_(name + kTemporarySuffix + "XXXXXX"),
      fd_(::mkostemp(temporary_.data(), O_CLOEXEC)) {
  if (fd_.get() < 0) {
    failure_ = {WriteStep::Create, errno};
    return;
  }
  const auto fail = [&](WriteStep step) {
    failure_ = {step, errno};
    return false;
  };
  bool ok = (WriteAll(fd_.get(), bytes) || fail(WriteStep::Write)) &&
            (::fchmod(fd_.get(), old ? old->st_mode & 07777 : NewFileMode()) == 0 ||
             fail(WriteStep::Owner));
  if (ok && old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()))
    ok = ::fchown(fd_.get(), old->st_uid, old->st_gid) == 0 || fail(WriteStep::Owner);
  // The data reaches the disk before the rename does, so that a power cut leaves the old file
  // or the new one, never an empty one, on any file system.
  ok = ok && (::fdatasync(fd_.get()) == 0 || fail(WriteStep::Flush));
}

NewFile::~NewFile() {
  if (fd_.get() >= 0 && !placed_) ::unlink(temporary_.constData());
}

WriteFailure NewFile::PutInPlace(struct stat& replaced) {
  if (failure_.failed() || placed_) return failure_;
  // rename() replaces the file in one step: a reader or a killed writer never sees it half
  // written.
  const int held = ::open(name_.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  placed_ = ::rename(temporary_.constData(), name_.constData()) == 0;
  if (!placed_) failure_ = {WriteStep::Rename, errno};
  Releaser::Instance().Release(held);
  if (!placed_) return failure_;
  // Its status after the rename, which changed its status time. Without it the cache only
  // fails to prove the file current, and the next read reads it again.
  if (::fstat(fd_.get(), &replaced) != 0) replaced = {};
  return {};
}

}  // namespace lanvik::platform

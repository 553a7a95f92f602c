#include "platform/file_replace.h"

#include "platform/paths.h"
#include "platform/thread_safety.h"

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
    Mutex mutex;
    std::condition_variable_any done;
    std::optional<bool> locked GUARDED_BY(mutex);
    bool abandoned GUARDED_BY(mutex) = false;
  };
  const auto state = std::make_shared<State>();
  const int shared = ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
  if (shared < 0) return false;
  try {
    std::thread([state, shared] {
      int r;
      while ((r = ::flock(shared, LOCK_EX)) != 0 && errno == EINTR) {
      }
      MutexLock lock(state->mutex);
      if (r == 0 && state->abandoned) (void)::flock(shared, LOCK_UN);
      ::close(shared);
      state->locked = r == 0;
      state->done.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    ::close(shared);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  MutexLock lock(state->mutex);
  while (!state->locked &&
         state->done.wait_until(state->mutex, deadline) == std::cv_status::no_timeout) {
  }
  if (!state->locked) {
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
  if (fd_.get() < 0) return;
  bool ok = WriteAll(fd_.get(), bytes) &&
            ::fchmod(fd_.get(), old ? old->st_mode & 07777 : NewFileMode()) == 0;
  if (ok && old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()))
    ok = ::fchown(fd_.get(), old->st_uid, old->st_gid) == 0;
  // The data reaches the disk before the rename does, so that a power cut leaves the old file
  // or the new one, never an empty one, on any file system.
  written_ = ok && ::fdatasync(fd_.get()) == 0;
}

NewFile::~NewFile() {
  if (fd_.get() >= 0 && !placed_) ::unlink(temporary_.constData());
}

bool NewFile::PutInPlace(struct stat& replaced) {
  if (!written_ || placed_) return false;
  // rename() replaces the file in one step: a reader or a killed writer never sees it half
  // written.
  const int held = ::open(name_.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  placed_ = ::rename(temporary_.constData(), name_.constData()) == 0;
  Releaser::Instance().Release(held);
  if (!placed_) return false;
  // Its status after the rename, which changed its status time. Without it the cache only
  // fails to prove the file current, and the next read reads it again.
  if (::fstat(fd_.get(), &replaced) != 0) replaced = {};
  return true;
}

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#include "platform/ini/write_watcher.h"

#include "platform/system/thread_safety.h"

#include <QSet>

#include <sys/inotify.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace lanvik::platform {
namespace {

// inotify tells of each write to a file on this machine's own file systems when it is made,
// which file times cannot do within one tick: a file Lanvik wrote and nobody wrote to since is
// known unchanged at once.
class WriteWatcher {
 public:
  // Never destroyed: the cache, which uses it, outlives main().
  static WriteWatcher& Instance() {
    static WriteWatcher* instance = new WriteWatcher;
    return *instance;
  }

  int Watch(const QByteArray& file) {
    MutexLock lock(mutex_);
    if (!tried_) {
      tried_ = true;
      fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    }
    struct statfs fs {};
    if (fd_ < 0 || ::statfs(file.constData(), &fs) != 0 || OnTheNetwork(fs.f_type)) return -1;
    const int watch = ::inotify_add_watch(fd_, file.constData(), IN_MODIFY);
    if (watch >= 0) {
      live_.insert(watch);
      written_.remove(watch);
    }
    return watch;
  }

  // Whether anybody wrote to the file since it was watched (or whether that is unknown).
  bool WrittenTo(int watch) {
    MutexLock lock(mutex_);
    Drain();
    return overflowed_ || written_.contains(watch);
  }

  void Stop(int watch) {
    if (watch < 0) return;
    MutexLock lock(mutex_);
    ::inotify_rm_watch(fd_, watch);
    live_.remove(watch);
    written_.remove(watch);
  }

 private:
  static bool OnTheNetwork(decltype(statfs::f_type) type) {
    switch (static_cast<unsigned long>(type)) {
      case 0x6969:      // NFS
      case 0x517B:      // SMB
      case 0xFF534D42:  // CIFS
      case 0xFE534D42:  // SMB2
      case 0x65735546:  // FUSE, which may be a network's
      case 0x00C36400:  // Ceph
      case 0x01021997:  // 9P
      case 0x5346414F:  // AFS
      case 0x73757245:  // Coda
        return true;
      default:
        return false;
    }
  }

  // Takes the events waiting.
  void Drain() REQUIRES(mutex_) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;  // nothing more (EAGAIN)
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        if (e->mask & IN_Q_OVERFLOW) overflowed_ = true;  // events lost: no watch tells anymore
        if ((e->mask & (IN_MODIFY | IN_IGNORED)) && live_.contains(e->wd)) written_.insert(e->wd);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }

  Mutex mutex_;
  bool tried_ GUARDED_BY(mutex_) = false;
  int fd_ GUARDED_BY(mutex_) = -1;
  bool overflowed_ GUARDED_BY(mutex_) = false;
  QSet<int> live_ GUARDED_BY(mutex_);     // the watches not stopped
  QSet<int> written_ GUARDED_BY(mutex_);  // those whose files were written to, or are gone
};

}  // namespace

int WatchForWrites(const QByteArray& file) {
  return WriteWatcher::Instance().Watch(file);
}

bool WrittenToSince(int watch) {
  return WriteWatcher::Instance().WrittenTo(watch);
}

void StopWatching(int watch) {
  WriteWatcher::Instance().Stop(watch);
}

}  // namespace lanvik::platform

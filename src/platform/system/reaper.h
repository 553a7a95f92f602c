#pragma once

// The reaper of launched programs: every one is reaped when it ends, waited for or not.
#include "platform/system/os.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lanvik::platform {

inline ProcessEnd EndOf(const siginfo_t& info) {
  return info.si_code == CLD_EXITED ? ProcessEnd{false, info.si_status}
                                    : ProcessEnd{true, info.si_status};
}

inline int PidfdOpen(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Every launched program, until it ends: its pidfd, opened before anyone can reap it, so that
// a process handle always refers to exactly the program that was launched.
//
// Programs are not tracked after a run, and the time limit may pass while one still runs: one
// thread, started at the first launch, sleeps on the pidfds of all of them and reaps each as it
// ends, so none is left as a zombie. A program without a pidfd gets a thread of its own. Where
// no thread can be made (the user's process limit is reached), nobody sleeps on the program: it
// is reaped later, once it has ended, at the next launch or when its handle is closed.
class Children {
 public:
  // Never destroyed: reaper threads may still use it while the process ends.
  static Children& Instance() {
    static Children* instance = new Children;
    return *instance;
  }

  void Adopt(pid_t pid) {
    const int pidfd = PidfdOpen(pid);
    std::lock_guard lock(mutex_);
    // A new program has this pid now: how an old one of that pid ended is no longer its.
    std::erase_if(ended_, [pid](const auto& e) { return e.first == pid; });
    ReapEndedOrphans();
    Child& child = children_[pid];
    child.pidfd = pidfd;
    if (pidfd >= 0 && StartReaper()) {
      child.reaper = Reaper::Shared;
      // Orphans left by an earlier failure with a pidfd are the reaper's from now on.
      for (auto& [p, c] : children_) {
        if (c.reaper == Reaper::Nobody && c.pidfd >= 0) c.reaper = Reaper::Shared;
      }
      const std::uint64_t one = 1;
      (void)!::write(wake_, &one, sizeof one);  // it polls the new pidfd from now on
      return;
    }
    try {
      // The thread blocks on the lock held here until Adopt returns.
      std::thread([this, pid] { Reap(pid); }).detach();
      child.reaper = Reaper::Own;
    } catch (const std::system_error&) {
      child.reaper = Reaper::Nobody;  // reaped later
    }
  }

  Handle Open(pid_t pid) {
    std::lock_guard lock(mutex_);
    const auto it = children_.find(pid);
    if (it == children_.end() || it->second.pidfd < 0) return kInvalidHandle;
    return ::fcntl(it->second.pidfd, F_DUPFD_CLOEXEC, 3);
  }

  // Whether the pid is a launched program, running, unreaped or among the last few ended.
  bool Knows(pid_t pid) {
    std::lock_guard lock(mutex_);
    return children_.contains(pid) || std::any_of(ended_.begin(), ended_.end(),
                                                  [pid](const auto& e) { return e.first == pid; });
  }

  // How a reaped program ended, while it is among the last few; the newest of a reused pid.
  std::optional<ProcessEnd> Ended(pid_t pid) {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(ended_.rbegin(), ended_.rend(),
                                 [pid](const auto& e) { return e.first == pid; });
    if (it == ended_.rend()) return std::nullopt;
    return it->second;
  }

  // Reaps the programs that nobody sleeps on and that have ended.
  void ReapLater() {
    std::lock_guard lock(mutex_);
    ReapEndedOrphans();
  }

 private:
  enum class Reaper { Shared, Own, Nobody };
  struct Child {
    int pidfd = -1;
    Reaper reaper = Reaper::Nobody;
  };

  // Under the lock.
  bool StartReaper() {
    if (reaper_) return true;
    if (wake_ < 0) wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ < 0) return false;
    try {
      std::thread([this] { ReapAll(); }).detach();
    } catch (const std::system_error&) {
      return false;
    }
    reaper_ = true;
    return true;
  }

  [[noreturn]] void ReapAll() {
    std::vector<pollfd> fds;
    std::vector<pid_t> pids;
    for (;;) {
      fds.assign(1, pollfd{wake_, POLLIN, 0});
      pids.clear();
      {
        std::lock_guard lock(mutex_);
        for (const auto& [pid, child] : children_) {
          if (child.reaper != Reaper::Shared) continue;
          fds.push_back({child.pidfd, POLLIN, 0});
          pids.push_back(pid);
        }
      }
      // Only this thread closes the pidfds it polls, so they stay valid while it sleeps.
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) {
        std::uint64_t count = 0;
        (void)!::read(wake_, &count, sizeof count);
      }
      for (size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents) Reap(pids[i - 1]);
      }
    }
  }

  // How it ended is kept before the zombie goes, so that whoever asks after it has gone finds
  // the answer here. Under the lock.
  void Keep(pid_t pid, const siginfo_t& info) {
    constexpr size_t kEndsKept = 64;
    if (ended_.size() == kEndsKept) ended_.erase(ended_.begin());
    ended_.push_back({pid, EndOf(info)});
  }

  // Under the lock: the zombie is gone, and so is its pidfd.
  void Forget(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const auto it = children_.find(pid);
    if (it != children_.end()) {
      if (it->second.pidfd >= 0) ::close(it->second.pidfd);
      children_.erase(it);
    }
  }

  void Reap(pid_t pid) {
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 &&
           errno == EINTR) {
    }
    std::lock_guard lock(mutex_);
    Keep(pid, info);
    Forget(pid);
  }

  // Under the lock; never sleeps.
  void ReapEndedOrphans() {
    std::vector<pid_t> ended;
    for (const auto& [pid, child] : children_) {
      if (child.reaper != Reaper::Nobody) continue;
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid != 0) {
        Keep(pid, info);
        ended.push_back(pid);
      }
    }
    for (const pid_t pid : ended) Forget(pid);
  }

  std::mutex mutex_;
  std::unordered_map<pid_t, Child> children_;
  std::vector<std::pair<pid_t, ProcessEnd>> ended_;
  int wake_ = -1;  // tells the reaper that a program was added
  bool reaper_ = false;
};

}  // namespace lanvik::platform

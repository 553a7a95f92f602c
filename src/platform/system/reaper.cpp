// SPDX-License-Identifier: MIT
#include "platform/system/reaper.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>
#include <thread>

namespace lanvik::platform {
namespace {

int PidfdOpen(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

}  // namespace

ProcessEnd EndOf(const siginfo_t& info) {
  return info.si_code == CLD_EXITED ? ProcessEnd{false, info.si_status}
                                    : ProcessEnd{true, info.si_status};
}

Children& Children::Instance() {
  static Children* instance = new Children;
  return *instance;
}

void Children::Adopt(pid_t pid) {
  const int pidfd = PidfdOpen(pid);
  MutexLock lock(mutex_);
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

Handle Children::Open(pid_t pid) {
  MutexLock lock(mutex_);
  const auto it = children_.find(pid);
  if (it == children_.end() || it->second.pidfd < 0) return kInvalidHandle;
  return ::fcntl(it->second.pidfd, F_DUPFD_CLOEXEC, 3);
}

bool Children::Knows(pid_t pid) {
  MutexLock lock(mutex_);
  return children_.contains(pid) ||
         std::any_of(ended_.begin(), ended_.end(), [pid](const auto& e) { return e.first == pid; });
}

std::optional<ProcessEnd> Children::Ended(pid_t pid) {
  MutexLock lock(mutex_);
  const auto it =
      std::find_if(ended_.rbegin(), ended_.rend(), [pid](const auto& e) { return e.first == pid; });
  if (it == ended_.rend()) return std::nullopt;
  return it->second;
}

void Children::ReapLater() {
  MutexLock lock(mutex_);
  ReapEndedOrphans();
}

bool Children::StartReaper() {
  if (reaper_) return true;
  if (wake_ < 0) wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_ < 0) return false;
  try {
    // The descriptor never changes once made: the thread keeps its own copy of the number.
    std::thread([this, wake = wake_] { ReapAll(wake); }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  reaper_ = true;
  return true;
}

void Children::ReapAll(int wake) {
  std::vector<pollfd> fds;
  std::vector<pid_t> pids;
  for (;;) {
    fds.assign(1, pollfd{wake, POLLIN, 0});
    pids.clear();
    {
      MutexLock lock(mutex_);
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
      (void)!::read(wake, &count, sizeof count);
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents) Reap(pids[i - 1]);
    }
  }
}

void Children::Keep(pid_t pid, const siginfo_t& info) {
  constexpr size_t kEndsKept = 64;
  if (ended_.size() == kEndsKept) ended_.erase(ended_.begin());
  ended_.push_back({pid, EndOf(info)});
}

void Children::Forget(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  const auto it = children_.find(pid);
  if (it != children_.end()) {
    if (it->second.pidfd >= 0) ::close(it->second.pidfd);
    children_.erase(it);
  }
}

void Children::Reap(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  MutexLock lock(mutex_);
  Keep(pid, info);
  Forget(pid);
}

void Children::ReapEndedOrphans() {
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

}  // namespace lanvik::platform

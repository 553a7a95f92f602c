// SPDX-License-Identifier: MIT
#pragma once

// The reaper of launched programs: every one is reaped when it ends, waited for or not.
#include "platform/system/os.h"
#include "platform/system/thread_safety.h"

#include <signal.h>
#include <sys/types.h>

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lanvik::platform {

// How a program ended, from what waitid() tells of it.
[[nodiscard]] ProcessEnd EndOf(const siginfo_t& info);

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
  static Children& Instance();

  // Takes a program just launched: from now on it is reaped when it ends.
  void Adopt(pid_t pid) EXCLUDES(mutex_);
  // A new descriptor of the program's pidfd, or kInvalidHandle when it has none.
  [[nodiscard]] Handle Open(pid_t pid) EXCLUDES(mutex_);
  // Whether the pid is a launched program, running, unreaped or among the last few ended.
  [[nodiscard]] bool Knows(pid_t pid) EXCLUDES(mutex_);
  // How a reaped program ended, while it is among the last few; the newest of a reused pid.
  [[nodiscard]] std::optional<ProcessEnd> Ended(pid_t pid) EXCLUDES(mutex_);
  // Reaps the programs that nobody sleeps on and that have ended.
  void ReapLater() EXCLUDES(mutex_);

 private:
  Children() = default;

  enum class Reaper { Shared, Own, Nobody };
  struct Child {
    int pidfd = -1;
    Reaper reaper = Reaper::Nobody;
  };

  // Starts the thread that sleeps on every pidfd, once; whether it runs.
  bool StartReaper() REQUIRES(mutex_);
  // The shared reaper's thread; `wake` tells it that a program was added.
  [[noreturn]] void ReapAll(int wake) EXCLUDES(mutex_);
  // How it ended is kept before the zombie goes, so that whoever asks after it has gone finds
  // the answer here.
  void Keep(pid_t pid, const siginfo_t& info) REQUIRES(mutex_);
  // The zombie is gone, and so is its pidfd.
  void Forget(pid_t pid) REQUIRES(mutex_);
  // Sleeps until the program ends, then reaps it.
  void Reap(pid_t pid) EXCLUDES(mutex_);
  // Reaps the programs nobody sleeps on that have ended; never sleeps.
  void ReapEndedOrphans() REQUIRES(mutex_);

  Mutex mutex_;
  std::unordered_map<pid_t, Child> children_ GUARDED_BY(mutex_);
  std::vector<std::pair<pid_t, ProcessEnd>> ended_ GUARDED_BY(mutex_);
  int wake_ GUARDED_BY(mutex_) = -1;  // tells the reaper that a program was added
  bool reaper_ GUARDED_BY(mutex_) = false;
};

}  // namespace lanvik::platform

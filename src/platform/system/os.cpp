// SPDX-License-Identifier: MIT
// Launching a program and waiting for it.
#include "platform/system/os.h"

#include "platform/system/command_words.h"
#include "platform/system/paths.h"
#include "platform/system/reaper.h"
#include "platform/system/session_bus.h"
#include "texts.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace lanvik::platform {
namespace {

QString ErrorText(int error) {
  char buffer[256];
  // The GNU strerror_r returns the text (in the locale's language where one is installed).
  return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

// waitid()'s P_PIDFD, which older C libraries do not name.
constexpr int kWaitPidfd = 3;

}  // namespace

SystemOs::SystemOs() = default;
SystemOs::~SystemOs() = default;

bool SystemOs::CloseHandle(Handle handle) {
  if (PidOf(handle)) {
    std::erase_if(processes_, [handle](const auto& p) { return p.first == handle; });
    Children::Instance().ReapLater();
    return true;
  }
  if (handle < 0) return false;
  if (std::any_of(processes_.begin(), processes_.end(),
                  [handle](const auto& p) { return p.first == handle; }))
    Children::Instance().ReapLater();
  std::erase_if(created_, [handle](const auto& c) { return c.first == handle; });
  std::erase_if(processes_, [handle](const auto& p) { return p.first == handle; });
  if (handle == stdOutput_) stdOutput_ = 1;
  if (handle == stdError_) stdError_ = 2;
  return ::close(handle) == 0;
}

Launched SystemOs::Launch(const LaunchRequest& request) {
  const CommandWords command =
      LaunchWords(request.command, request.options, request.throughShell, request.arguments);
  if (command.fault != SplitFault::None)
    return {-1, LaunchError{LaunchError::Step::Split, 0, command.fault, command.openQuote,
                            command.line.trimmed()}};
  // The message names the program, then says what the system found wrong.
  const auto failed = [&](int error) {
    const QString program =
        command.words.isEmpty() ? command.line.trimmed() : command.words.front();
    return Launched{-1,
                    LaunchError{LaunchError::Step::Spawn, error, SplitFault::None, {}, program}};
  };
  if (command.words.isEmpty() || command.words.front().isEmpty()) return failed(ENOENT);

  std::vector<QByteArray> bytes;
  bytes.reserve(static_cast<size_t>(command.words.size()));
  for (const QString& w : command.words) bytes.push_back(w.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& b : bytes) argv.push_back(b.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The program never reads the user's terminal (or whatever Lanvik was started with).
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdOutput_ != 1) posix_spawn_file_actions_adddup2(&actions, stdOutput_, 1);
  if (stdError_ != 2) posix_spawn_file_actions_adddup2(&actions, stdError_, 2);
  // The program starts with every signal at its default and none blocked, whatever Qt set up.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const int error =
      ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), ProgramEnvironment());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return failed(error);
  Children::Instance().Adopt(pid);
  return {pid, {}};
}

Handle SystemOs::OpenProcess(pid_t processId) {
  Handle handle = Children::Instance().Open(processId);
  if (handle == kInvalidHandle) {
    // No descriptor to be had (the limit of open files reached): the handle is the process id
    // alone. The program is ours and not reaped unseen, so the id cannot name another process
    // while the handle is open.
    if (!Children::Instance().Knows(processId)) return kInvalidHandle;
    handle = nextPseudoHandle_--;
  }
  processes_.push_back({handle, processId});
  return handle;
}

std::optional<pid_t> SystemOs::PidOf(Handle process) const {
  if (process >= kInvalidHandle) return std::nullopt;
  const auto it = std::find_if(processes_.begin(), processes_.end(),
                               [process](const auto& p) { return p.first == process; });
  if (it == processes_.end()) return std::nullopt;
  return it->second;
}

bool SystemOs::HasEnded(Handle process) {
  if (PidOf(process)) return HowItEnded(process).has_value();
  pollfd p{process, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

std::optional<ProcessEnd> SystemOs::HowItEnded(Handle process) {
  const auto it = std::find_if(processes_.begin(), processes_.end(),
                               [process](const auto& p) { return p.first == process; });
  if (it == processes_.end()) return std::nullopt;
  const auto [idType, id] =
      process < kInvalidHandle
          ? std::pair{P_PID, static_cast<id_t>(it->second)}
          : std::pair{static_cast<idtype_t>(kWaitPidfd), static_cast<id_t>(process)};
  // Looked at without reaping it, which is the reaper's. Once the reaper has it (reaped, or
  // being reaped, when waitid() no longer sees it), the reaper knows, as it keeps how the
  // program ended before it reaps; else the program still runs.
  siginfo_t info{};
  if (::waitid(idType, id, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
    return EndOf(info);
  return Children::Instance().Ended(it->second);
}

WaitResult SystemOs::WaitForSingleObject(Handle process, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  if (PidOf(process)) {
    // Without a descriptor there is nothing to sleep on until the end: it is looked for every
    // few milliseconds.
    for (;;) {
      if (HasEnded(process)) return WaitResult::Ended;
      const auto now = Clock::now();
      if (now >= deadline) return WaitResult::TimedOut;
      std::this_thread::sleep_for(std::min<Clock::duration>(kPidWaitStep, deadline - now));
    }
  }
  if (process < 0) return WaitResult::Failed;
  for (;;) {
    // A pidfd becomes readable when its process ends: poll() sleeps in the kernel until then.
    pollfd p{process, POLLIN, 0};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    const int n =
        ::poll(&p, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count())));
    if (n > 0) return (p.revents & (POLLIN | POLLHUP)) ? WaitResult::Ended : WaitResult::Failed;
    if (n == 0) return WaitResult::TimedOut;
    if (errno != EINTR) return WaitResult::Failed;
  }
}

QString Describe(const LaunchError& why) {
  if (why.step == LaunchError::Step::Spawn)
    return why.program + QStringLiteral(": ") + ErrorText(why.error);
  const QString what = why.fault == SplitFault::QuoteLeftOpen
                           ? texts::kQuoteLeftOpen.arg(why.openQuote)
                           : texts::kBackslashAtEnd;
  return why.program + QStringLiteral(": ") + what;
}

QString SignalName(int signal) {
  // The C library names the classic signals (sigabbrev_np, without "SIG"), not the real-time
  // ones, which are counted from SIGRTMIN as the shell's kill -l counts them.
  if (const char* name = ::sigabbrev_np(signal)) return QStringLiteral("SIG") + QLatin1String(name);
  if (signal >= SIGRTMIN && signal <= SIGRTMAX)
    return signal == SIGRTMIN ? QStringLiteral("SIGRTMIN")
                              : QStringLiteral("SIGRTMIN+%1").arg(signal - SIGRTMIN);
  return {};
}

}  // namespace lanvik::platform

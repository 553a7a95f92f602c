// SPDX-License-Identifier: MIT
#include "platform/system/os.h"

#include "platform/system/codec.h"
#include "platform/system/paths.h"
#include "platform/system/session_bus.h"
#include "texts.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <glib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lanvik::platform {
namespace {

QString ErrorText(int error) {
  char buffer[256];
  // The GNU strerror_r returns the text (in the locale's language where one is installed).
  return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer));
}

ProcessEnd EndOf(const siginfo_t& info) {
  return info.si_code == CLD_EXITED ? ProcessEnd{false, info.si_status}
                                    : ProcessEnd{true, info.si_status};
}

// waitid()'s P_PIDFD, which older C libraries do not name.
constexpr int kWaitPidfd = 3;

int PidfdOpen(pid_t pid) {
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

// What g_shell_parse_argv is given for a command line, and whether the line can be split.
// GLib reads a line as the shell does; two readings of the shell are kept from it by escaping:
// a backslash between double quotes stands for itself (earlier versions read double-quoted text
// so, and stored Windows folders such as "C:\TOOLS\" in it), and a "#" starts no comment.
// Which characters stand between quotes is known only by following the quotes through the line:
// this does that, and nothing more; the words are GLib's.
struct TextForGlib {
  QByteArray bytes;
  SplitFault fault = SplitFault::None;
  QChar openQuote;
};

TextForGlib ForGlib(const QString& line) {
  enum class In { Word, SingleQuotes, DoubleQuotes } in = In::Word;
  bool escaped = false;
  QString text;
  text.reserve(line.size() + 16);
  for (const QChar c : line) {
    if (escaped) {
      escaped = false;
    } else if (in == In::SingleQuotes) {
      if (c == u'\'') in = In::Word;
    } else if (in == In::DoubleQuotes) {
      if (c == u'"') in = In::Word;
      if (c == u'\\') text += u'\\';
    } else if (c == u'\\') {
      escaped = true;
    } else if (c == u'\'') {
      in = In::SingleQuotes;
    } else if (c == u'"') {
      in = In::DoubleQuotes;
    } else if (c == u'#') {
      text += u'\\';
    }
    text += c;
  }
  TextForGlib result{text.toUtf8(), SplitFault::None, {}};
  if (escaped) {
    result.fault = SplitFault::BackslashAtEnd;
  } else if (in != In::Word) {
    result.fault = SplitFault::QuoteLeftOpen;
    result.openQuote = in == In::SingleQuotes ? u'\'' : u'"';
  }
  return result;
}

// Single quotes keep every character as it is; a single quote itself is closed, escaped and
// reopened.
QString ShellQuoted(const QString& text) {
  QString quoted = text;
  quoted.replace(u'\'', QStringLiteral("'\\''"));
  return u'\'' + quoted + u'\'';
}

}  // namespace

CommandWords ShellWords(const QString& text) {
  const TextForGlib forGlib = ForGlib(text);
  CommandWords command;
  command.fault = forGlib.fault;
  command.openQuote = forGlib.openQuote;
  if (forGlib.fault != SplitFault::None) return command;
  gint count = 0;
  gchar** words = nullptr;
  // The one error left is a text of blanks only, which has no words.
  if (g_shell_parse_argv(forGlib.bytes.constData(), &count, &words, nullptr)) {
    for (gint i = 0; i < count; ++i) command.words.append(QString::fromUtf8(words[i]));
    g_strfreev(words);
  }
  return command;
}

namespace {

bool StandsForTheOpener(const CommandWords& command) {
  return !command.words.isEmpty() &&
         command.words.front().compare(u"NOTEPAD.EXE", Qt::CaseInsensitive) == 0 &&
         QStandardPaths::findExecutable(command.words.front()).isEmpty();
}

}  // namespace

CommandWords SplitCommandLine(const QString& commandLine) {
  static const QRegularExpression shell(
      QStringLiteral(R"(^\s*COMMAND\.COM\s+/C(?:\s+(.*))?$)"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = shell.match(commandLine);
  if (m.hasMatch())
    return {{QStringLiteral("/bin/sh"), QStringLiteral("-c"), m.captured(1)},
            SplitFault::None,
            {},
            true};
  CommandWords command = ShellWords(commandLine);
  // The Windows editor: the desktop's opener for files stands in when no such program exists.
  if (StandsForTheOpener(command)) command.words.front() = QStringLiteral("xdg-open");
  return command;
}

bool OpensWithTheDesktop(const QString& commandLine) {
  return StandsForTheOpener(ShellWords(commandLine));
}

bool WordNeedsQuotes(QStringView word) {
  // Letters, digits and these mean nothing to the split or to the shell, wherever they stand.
  constexpr QStringView kPlain = u"_./,:@%+=-";
  const auto plain = [&](QChar c) {
    if (c.unicode() >= 0x80) return !c.isSpace();  // a letter of another script, not a blank
    return c.isLetterOrNumber() || kPlain.contains(c);
  };
  return word.isEmpty() || !std::all_of(word.begin(), word.end(), plain);
}

QString QuotedWord(const QString& word) {
  constexpr QStringView kMeantInDoubleQuotes = u"\"\\$`";
  if (std::none_of(word.begin(), word.end(),
                   [&](QChar c) { return kMeantInDoubleQuotes.contains(c); }))
    return u'"' + word + u'"';
  return ShellQuoted(word);
}

SystemOs::SystemOs() = default;
SystemOs::~SystemOs() = default;

Handle SystemOs::CreateFile(const QString& path) {
  const std::optional<QByteArray> name = FollowLinks(EncodePath(path));
  if (!name) return kInvalidHandle;
  struct stat st {};
  if (::stat(name->constData(), &st) == 0 && S_ISREG(st.st_mode)) {
    const Identity existing{st.st_dev, st.st_ino};
    if (std::any_of(created_.begin(), created_.end(),
                    [&](const auto& c) { return c.second == existing; }))
      return kInvalidHandle;
    // The old file goes, and whatever still writes to it (a program of an earlier run that
    // outlived its time limit, its child in the background) goes on writing there. Where the
    // folder does not let it go, the file is emptied in place instead.
    (void)::unlink(name->constData());
  }
  // No link is followed here any more: one planted since the look-up fails the creation.
  const int fd =
      ::open(name->constData(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return kInvalidHandle;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    created_.push_back({fd, Identity{st.st_dev, st.st_ino}});
  return fd;
}

bool SystemOs::SetStdHandle(StdHandle which, Handle handle) {
  if (handle < 0 || ::fcntl(handle, F_GETFD) == -1) return false;
  (which == StdHandle::Output ? stdOutput_ : stdError_) = handle;
  return true;
}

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
  CommandWords command = SplitCommandLine(request.commandLine);
  // The message names the program, then says what the system found wrong.
  const auto failed = [&](int error) {
    const QString program =
        command.words.isEmpty() ? request.commandLine.trimmed() : command.words.front();
    return Launched{-1, program + QStringLiteral(": ") + ErrorText(error)};
  };
  if (command.fault != SplitFault::None) {
    const QString why = command.fault == SplitFault::QuoteLeftOpen
                            ? texts::kQuoteLeftOpen.arg(command.openQuote)
                            : texts::kBackslashAtEnd;
    return Launched{-1, request.commandLine.trimmed() + QStringLiteral(": ") + why};
  }
  if (command.throughShell) {
    // The shell reads its line as one text: each argument goes into it quoted.
    for (const QString& a : request.arguments) command.words.back() += u' ' + ShellQuoted(a);
  } else {
    command.words += request.arguments;
  }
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

QString SystemOs::DirLookup(const QString& path) {
  const QFileInfo info(path);
  return info.exists() ? info.fileName() : QString();
}

qint64 SystemOs::FileLength(const QString& path) {
  struct stat st {};
  if (::stat(EncodePath(path).constData(), &st) != 0) return -1;
  return st.st_size;
}

bool SystemOs::IsRegularFile(const QString& path) {
  struct stat st {};
  return ::stat(EncodePath(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool SystemOs::DeleteFile(const QString& path) {
  return ::unlink(EncodePath(path).constData()) == 0;
}

namespace {

std::optional<std::pair<dev_t, ino_t>> IdentityOf(const QByteArray& name) {
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) return std::nullopt;
  return std::pair{st.st_dev, st.st_ino};
}

}  // namespace

bool SameFile(const QString& a, const QString& b) {
  // A link to a file not made yet is that file, as its creation would make it.
  const QByteArray na = FollowLinks(EncodePath(a)).value_or(EncodePath(a));
  const QByteArray nb = FollowLinks(EncodePath(b)).value_or(EncodePath(b));
  const auto ia = IdentityOf(na);
  const auto ib = IdentityOf(nb);
  if (ia || ib) return ia == ib;
  const auto folder = IdentityOf(FolderOf(na));
  return folder && folder == IdentityOf(FolderOf(nb)) &&
         na.mid(na.lastIndexOf('/') + 1) == nb.mid(nb.lastIndexOf('/') + 1);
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

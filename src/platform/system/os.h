// SPDX-License-Identifier: MIT
#pragma once

#include "platform/system/command_words.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace lanvik::platform {

// A file or process handle is a file descriptor.
using Handle = int;
inline constexpr Handle kInvalidHandle = -1;

enum class StdHandle { Output, Error };

// How a launched program's window is to be shown; recorded, and without effect on a program
// that has no window.
enum class ShowStyle { Normal = 1, Minimized = 2 };

enum class WaitResult { Ended, TimedOut, Failed };

// How a program ended: its exit status, or the signal that ended it.
struct ProcessEnd {
  bool signalled = false;
  int code = 0;
  bool operator==(const ProcessEnd&) const = default;
};

// What a launch runs: the command text and the options' text, split once as one line (see
// LaunchWords), or run by the shell; the arguments after them.
struct LaunchRequest {
  QString command;  // the program, with any arguments written with it (the executable text)
  ShowStyle show = ShowStyle::Normal;
  // Words passed after the line's own, each as one argument whatever it holds.
  QStringList arguments = {};
  QString options = {};       // the option text, as typed
  bool throughShell = false;  // the line runs with /bin/sh -c (the COM box)
};

// Why a program could not be started: the step that failed and what it found.
struct LaunchError {
  enum class Step {
    Split,  // the line cannot be split into words (`fault`)
    Spawn,  // the system could not start the program (`error`, an errno)
  };
  Step step = Step::Spawn;
  int error = 0;
  SplitFault fault = SplitFault::None;
  QChar openQuote = {};  // the quote a Split left open
  QString program;       // what the message names: the program, or the line not split
  bool operator==(const LaunchError&) const = default;
};
// The message of a launch that failed, in the user's terms: what it names, then the system's
// own description of the error (in the user's language where the system has one), or what is
// wrong with the line.
[[nodiscard]] QString Describe(const LaunchError& why);

// The new process's identifier, or why it could not be started.
struct Launched {
  pid_t processId = -1;
  std::optional<LaunchError> failure = {};
  [[nodiscard]] bool ok() const { return processId > 0; }
  // The message of the failure; empty when it started.
  [[nodiscard]] QString error() const { return failure ? Describe(*failure) : QString(); }
};

// Files, standard handles and processes, as the Windows program used them.
class Os {
 public:
  virtual ~Os() = default;

  // Creates the file for reading and writing, afresh: an existing regular file is replaced by a
  // new empty one, so that a program still writing to the old one never writes into the new.
  // As on Windows without sharing, a file this program holds open already, under whatever name,
  // cannot be created again.
  [[nodiscard]] virtual Handle CreateFile(const QString& path) = 0;
  // Makes the handle the standard output or error of the programs launched from now on.
  [[nodiscard]] virtual bool SetStdHandle(StdHandle which, Handle handle) = 0;
  // Closes a file or process handle. Closing the recorded standard handle puts the launcher's
  // own back.
  virtual bool CloseHandle(Handle handle) = 0;

  // Runs a request's line without a shell, unless it asks for one: the line is split into words
  // once (LaunchWords), and the first word is the program, looked up on PATH unless it holds a
  // "/". A line that itself starts with COMMAND.COM /C runs the rest of the line with
  // /bin/sh -c, and NOTEPAD.EXE, when there is no program of that name, is the desktop's opener
  // (xdg-open). A line that cannot be split runs nothing and says why.
  [[nodiscard]] virtual Launched Launch(const LaunchRequest& request) = 0;
  // A handle that refers to exactly this launched process, or kInvalidHandle.
  [[nodiscard]] virtual Handle OpenProcess(pid_t processId) = 0;
  // Sleeps until the process ends or the limit passes.
  [[nodiscard]] virtual WaitResult WaitForSingleObject(Handle process,
                                                       std::chrono::milliseconds limit) = 0;
  // How the process of an open handle ended; nothing while it still runs.
  [[nodiscard]] virtual std::optional<ProcessEnd> HowItEnded(Handle process) = 0;

  // The file's name when the path names an existing file or folder, else the empty string.
  [[nodiscard]] virtual QString DirLookup(const QString& path) = 0;
  // The file's length in bytes, or -1 when it cannot be examined.
  [[nodiscard]] virtual qint64 FileLength(const QString& path) = 0;
  // Whether the path names a regular file (not a device, FIFO, socket or folder).
  [[nodiscard]] virtual bool IsRegularFile(const QString& path) = 0;
  [[nodiscard]] virtual bool DeleteFile(const QString& path) = 0;
};

// The real thing. Every launched process is reaped when it ends, waited for or not, so none is
// left as a zombie.
class SystemOs : public Os {
 public:
  SystemOs();
  ~SystemOs() override;

  Handle CreateFile(const QString& path) override;
  bool SetStdHandle(StdHandle which, Handle handle) override;
  bool CloseHandle(Handle handle) override;
  Launched Launch(const LaunchRequest& request) override;
  Handle OpenProcess(pid_t processId) override;
  WaitResult WaitForSingleObject(Handle process, std::chrono::milliseconds limit) override;
  std::optional<ProcessEnd> HowItEnded(Handle process) override;
  QString DirLookup(const QString& path) override;
  qint64 FileLength(const QString& path) override;
  bool IsRegularFile(const QString& path) override;
  bool DeleteFile(const QString& path) override;

  // The descriptors the next launched program gets as its fd 1 and fd 2.
  [[nodiscard]] Handle stdOutput() const { return stdOutput_; }
  [[nodiscard]] Handle stdError() const { return stdError_; }

 protected:
  // Whether the process of an open handle has ended, without waiting.
  [[nodiscard]] bool HasEnded(Handle process);
  // The process id of a handle that has no descriptor (none was left to open), else nothing.
  [[nodiscard]] std::optional<pid_t> PidOf(Handle process) const;
  // How often a wait on such a handle looks whether the process has ended.
  static constexpr std::chrono::milliseconds kPidWaitStep{10};

 private:
  Handle stdOutput_ = 1;
  Handle stdError_ = 2;
  // The files CreateFile opened and that are not closed yet, by identity.
  struct Identity {
    dev_t dev;
    ino_t ino;
    bool operator==(const Identity&) const = default;
  };
  std::vector<std::pair<Handle, Identity>> created_;
  // The processes of the open process handles.
  std::vector<std::pair<Handle, pid_t>> processes_;
  // The next process handle without a descriptor: such handles are below kInvalidHandle.
  Handle nextPseudoHandle_ = kInvalidHandle - 1;
};

// Whether two paths name one file: by identity when both exist (a link, "." or ".." in a path
// change nothing), and when neither does, by the identity of their folders and their names.
[[nodiscard]] bool SameFile(const QString& a, const QString& b);
// The path under which the running program itself can be compared with SameFile.
inline constexpr char16_t kRunningProgram[] = u"/proc/self/exe";

// The name of a signal, such as "SIGSEGV" for 11, or the empty string for a number that names
// none.
[[nodiscard]] QString SignalName(int signal);

}  // namespace lanvik::platform

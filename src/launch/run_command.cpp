// SPDX-License-Identifier: MIT
#include "launch/run_command.h"

#include "platform/system/log_categories.h"
#include "settings/keys.h"
#include "texts.h"

namespace lanvik::launch {
namespace {

using platform::BoxState;
using platform::Handle;
using platform::kInvalidHandle;

bool IsSet(BoxState state) {
  return state == BoxState::Checked;
}

// The two result handles of a run, closed together whichever way the run ends.
struct ResultHandles {
  platform::Os& os;
  Handle out = kInvalidHandle;
  Handle err = kInvalidHandle;

  void Close() {
    if (out != kInvalidHandle) (void)os.CloseHandle(out);  // nothing is left to do if it fails
    if (err != kInvalidHandle) (void)os.CloseHandle(err);
    out = err = kInvalidHandle;
  }
};

// Creates one result file and makes it the program's standard output or error.
bool Redirect(RunServices& s, platform::StdHandle which, const QString& path, Handle& handle,
              ResultHandles& handles) {
  // The settings file or the program itself would be destroyed by the program's output.
  const bool forbidden = platform::SameFile(path, s.settings.path()) ||
                         platform::SameFile(path, QString::fromUtf16(platform::kRunningProgram));
  handle = forbidden ? kInvalidHandle : s.os.CreateFile(path);
  if (handle == kInvalidHandle) {
    s.ui.ShowMessage(path + texts::kCannotCreate);
    handles.Close();
    return false;
  }
  if (!s.os.SetStdHandle(which, handle)) {
    s.ui.ShowMessage(path + texts::kHandleError);
    handles.Close();
    return false;
  }
  return true;
}

// What a bug report needs of a run (lanvik.run): the request as the launch gets it, and how it
// ended or why it did not start.
void LogRequest(const platform::LaunchRequest& launch, const RunOutcome& outcome) {
  const auto file = [](const QString& path) {
    return path.isEmpty() ? QStringLiteral("not redirected") : path;
  };
  qCInfo(platform::LogRun).noquote()
      << "run" << launch.command << "with options" << launch.options
      << (launch.throughShell ? "through the shell" : "directly") << "output"
      << file(outcome.outPath) << "errors" << file(outcome.errPath);
}

void LogNotStarted(const platform::LaunchError& why) {
  qCInfo(platform::LogRun).noquote()
      << "not started:"
      << (why.step == platform::LaunchError::Step::Split ? "the line cannot be split"
                                                         : "the system refused it")
      << "-" << platform::Describe(why);
}

void LogEnd(pid_t pid, const RunOutcome& outcome) {
  if (outcome.end) {
    qCInfo(platform::LogRun).noquote()
        << "process" << pid << "ended after" << outcome.ran.count() << "ms"
        << (outcome.end->signalled ? "by signal" : "with status") << outcome.end->code;
    return;
  }
  qCInfo(platform::LogRun).noquote()
      << "process" << pid << "not waited for any longer after" << outcome.ran.count() << "ms:"
      << (outcome.waited == platform::WaitResult::TimedOut ? "still running (time limit or Escape)"
                                                           : "it could not be watched");
}

}  // namespace

platform::LaunchRequest LaunchOf(const RunRequest& request) {
  const bool shell = IsSet(request.dos);
  return {request.execText,
          shell ? platform::ShowStyle::Minimized : platform::ShowStyle::Normal,
          {},
          request.optionText,
          shell};
}

RunOutcome RunCommand(const RunRequest& request, RunServices& s) {
  namespace key = settings::key;
  RunOutcome outcome;
  outcome.historyOption = request.optionText.isEmpty() ? QStringLiteral(" ") : request.optionText;
  if (request.execText.isEmpty()) return outcome;
  // What runs goes into the history: a text that one line of the settings file cannot hold is
  // refused before it runs, rather than run and then lost from the history without a word.
  if (!settings::FitsOnALine(request.execText) || !settings::FitsOnALine(request.optionText)) {
    s.ui.ShowMessage(settings::FitsOnALine(request.execText) ? texts::kLineBreakInOption
                                                             : texts::kLineBreakInExecutable);
    return outcome;
  }

  // The five flags, in this order, stored as one, before anything runs: a run that stops at its
  // result files has stored them already. This is one of a run's two writes of the settings
  // file; the other (UpdateHistory) stores the two lists, which only a launched run changes,
  // and only once it has ended, merged with what other windows stored meanwhile: the first
  // cannot carry them.
  const QString& section = request.execText;
  const auto flag = [&](QStringView key, platform::BoxState state) {
    return settings::Settings::Entry{section, key.toString(), settings::BoxStateText(state)};
  };
  s.settings.WriteQuotedAll({flag(key::kDos, request.dos), flag(key::kStdOut, request.stdOut),
                             flag(key::kStdErr, request.stdErr), flag(key::kView, request.view),
                             flag(key::kLfn, request.lfn)});

  const platform::LaunchRequest launch = LaunchOf(request);

  ResultHandles handles{s.os};
  if (IsSet(request.stdOut)) {
    outcome.outPath = s.settings.ReadOutFile(s.resultDir);
    if (!Redirect(s, platform::StdHandle::Output, outcome.outPath, handles.out, handles))
      return outcome;
  }
  if (IsSet(request.stdErr)) {
    outcome.errPath = s.settings.ReadErrFile(s.resultDir);
    if (!Redirect(s, platform::StdHandle::Error, outcome.errPath, handles.err, handles))
      return outcome;
  }

  LogRequest(launch, outcome);
  s.ui.SetMousePointer(platform::MousePointer::Hourglass);
  const auto started = s.now();
  const platform::Launched launched = s.os.Launch(launch);
  if (!launched.ok()) {
    LogNotStarted(*launched.failure);
    s.ui.ShowMessage(platform::Describe(*launched.failure));
    handles.Close();
    s.ui.SetMousePointer(platform::MousePointer::Default);
    return outcome;
  }
  const Handle process = s.os.OpenProcess(launched.processId);
  s.ui.DoEvents();
  // Whether the program ended or the limit passed (or it could not be opened), the run goes on.
  outcome.waited = s.os.WaitForSingleObject(process, s.timeLimit);
  outcome.ran = std::chrono::duration_cast<std::chrono::milliseconds>(s.now() - started);
  if (outcome.waited == platform::WaitResult::Ended) outcome.end = s.os.HowItEnded(process);
  LogEnd(launched.processId, outcome);
  if (process != kInvalidHandle) (void)s.os.CloseHandle(process);
  s.ui.SetMousePointer(platform::MousePointer::Default);
  handles.Close();
  outcome.launched = true;
  return outcome;
}

}  // namespace lanvik::launch

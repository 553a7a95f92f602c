// SPDX-License-Identifier: MIT
#include "launch/after_run.h"

#include "platform/system/command_words.h"
#include "settings/keys.h"
#include "texts.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace lanvik::launch {
namespace {

using platform::BoxState;

// An editor started on a result file, watched for a moment.
struct Viewer {
  platform::Handle process;
  QString path;
};

// An editor that ends within this time with a failure status did not show the file: xdg-open,
// on a desktop with no graphical editor, fails so at once ("x-terminal-emulator: not found").
// The time is short, as an editor that shows the file runs on and the window waits for it
// this long; an editor that hands the file on and ends (xdg-open on a desktop) ends the wait.
constexpr std::chrono::milliseconds kEditorPatience{1000};

// How a program ended, as the user reads it: the number and name of a signal.
QString SignalText(int signal) {
  const QString name = platform::SignalName(signal);
  return name.isEmpty() ? QString::number(signal) : texts::kSignal.arg(signal).arg(name);
}

// Shows one result file when it holds output, else deletes it. A failure shows one message,
// and the next action goes on: after a failed examination that is the editor on the same path.
// Returns the editor started, to be watched.
std::optional<Viewer> ShowOrDelete(const QString& path, const QString& editor, RunServices& s) {
  const QString notFound = editor + texts::kNotFound;
  const QString name = s.os.DirLookup(path);
  const qint64 length = s.os.FileLength(path);
  const bool examined = length >= 0;
  // Only a file the run created is shown or deleted: a device (/dev/null), a FIFO or a socket
  // named as a result file is left alone.
  if (examined && !s.os.IsRegularFile(path)) return std::nullopt;
  if (!examined) s.ui.ShowMessage(notFound);
  if (!examined || (name.size() >= 2 && length >= 1)) {
    // The path is one argument whatever it holds, so a folder with a blank opens the right file.
    const platform::Launched editorRun = s.os.Launch({editor, platform::ShowStyle::Normal, {path}});
    if (!editorRun.ok()) {
      // Where the output is, so that it is not lost to the user with the editor.
      s.ui.ShowMessage(notFound + u'\n' + texts::kResultFileIs.arg(path));
      return std::nullopt;
    }
    const platform::Handle process = s.os.OpenProcess(editorRun.processId);
    if (process == platform::kInvalidHandle) return std::nullopt;
    return Viewer{process, path};
  }
  if (!s.os.DeleteFile(path)) s.ui.ShowMessage(notFound);
  return std::nullopt;
}

// Each editor that ends within a moment with a failure status is told, with the file it was
// to show. Those still running then are not waited for any longer.
void TellFailedViewers(const std::vector<Viewer>& viewers, const QString& editor, RunServices& s) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + kEditorPatience;
  for (const Viewer& viewer : viewers) {
    const auto left =
        std::max(std::chrono::milliseconds{0},
                 std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()));
    std::optional<platform::ProcessEnd> end;
    if (s.os.WaitForSingleObject(viewer.process, left) == platform::WaitResult::Ended)
      end = s.os.HowItEnded(viewer.process);
    (void)s.os.CloseHandle(viewer.process);  // nothing is left to do if it fails
    if (!end || (!end->signalled && end->code == 0)) continue;
    const QString how = end->signalled ? texts::kEditorSignal.arg(SignalText(end->code))
                                       : texts::kEditorStatus.arg(end->code);
    s.ui.ShowMessage(texts::kEditorFailed.arg(editor, how) + u'\n' +
                     texts::kResultFileIs.arg(viewer.path));
  }
}

// The command line as the user reads it: no blank doubled between the executable and the
// options, none at the end when the option text is empty or blank.
// Through the shell, the line is shown as the Windows version showed it (COMMAND.COM /C in
// front): nobody reads it back.
QString ShownCommandLine(const RunRequest& request) {
  const QString line = (request.execText.trimmed() + u' ' + request.optionText.trimmed()).trimmed();
  return request.dos == BoxState::Checked ? QStringLiteral("COMMAND.COM /C ") + line : line;
}

// The item becomes the list's first entry, and its only one. An item that is so already (the
// same program run again) stays, as taking it out and putting it back would leave the list as
// it was, at the cost of the list's redrawing.
void MoveToTop(platform::ListControl& list, const QString& item) {
  int found = 0;
  for (int i = 0; i < list.ListCount() && found < 2; ++i) found += list.List(i) == item;
  if (found == 1 && list.List(0) == item) return;
  for (int i = list.ListCount() - 1; i >= 0; --i) {
    if (list.List(i) == item) list.RemoveItem(i);
  }
  list.InsertItem(item, 0);
}

}  // namespace

void ViewResults(const RunRequest& request, const RunOutcome& run, RunServices& s) {
  if (!request.viewEnabled || request.view != BoxState::Checked) return;
  const QString editor = s.settings.ReadEditor();
  std::vector<Viewer> viewers;
  for (const auto& [box, path] :
       {std::pair{request.stdOut, run.outPath}, {request.stdErr, run.errPath}}) {
    if (box != BoxState::Checked) continue;
    if (const std::optional<Viewer> viewer = ShowOrDelete(path, editor, s))
      viewers.push_back(*viewer);
  }
  TellFailedViewers(viewers, editor, s);
}

void NotifyHowItEnded(const RunRequest& request, const RunOutcome& run, platform::Ui& ui) {
  constexpr std::chrono::seconds kLongRun{10};
  const QStringList words = platform::SplitCommandLine(request.execText).words;
  const QString program = QFileInfo(words.value(0, request.execText)).fileName();
  const QString seconds = QString::number(run.ran.count() / 1000.0, 'f', 1);
  platform::Notice notice;
  if (!run.end) {
    notice.summary = texts::kStillRunning.arg(program).arg(
        std::chrono::duration_cast<std::chrono::seconds>(run.ran).count());
  } else if (run.end->signalled) {
    notice.summary = texts::kEndedBySignal.arg(program, SignalText(run.end->code), seconds);
  } else if (run.end->code != 0 || run.ran > kLongRun) {
    notice.summary = texts::kEndedWithStatus.arg(program).arg(run.end->code).arg(seconds);
  } else {
    return;
  }
  // Critical, so that it stays until it is seen, only when a signal ended the program or the
  // program outlived the wait; a status other than 0 is an answer of the program's own.
  notice.urgency =
      !run.end || run.end->signalled ? platform::Urgency::Critical : platform::Urgency::Normal;
  notice.body = ShownCommandLine(request);
  // Result files that are not shown stay where the run put them: the notice says where.
  if (!request.viewEnabled || request.view != BoxState::Checked) {
    if (request.stdOut == BoxState::Checked)
      notice.body += u'\n' + texts::kOutputIsIn.arg(run.outPath);
    if (request.stdErr == BoxState::Checked)
      notice.body += u'\n' + texts::kErrorsAreIn.arg(run.errPath);
  }
  ui.Notify(notice);
}

void UpdateHistory(const RunRequest& request, const RunOutcome& run, const Histories& lists,
                   const settings::Settings& s) {
  const QString& exec = request.execText;
  platform::ListControl& executables = lists.executables;
  platform::ListControl& options = lists.options;
  MoveToTop(executables, exec);
  // Selecting the executable again must not reload it: the option combo keeps what it holds.
  lists.selectTopQuietly();

  MoveToTop(options, run.historyOption);
  options.SetListIndex(0);

  // Both lists are stored as one: the file never holds one list reordered and not the other.
  // Positions beyond the stored ones stay in the window; a key past the stored positions keeps
  // what it held while the list fills them all (StoredList::Merge).
  (void)settings::StoreLists(s,
                             {{lists.storedExecutables, settings::kCommon.toString(), executables},
                              {lists.storedOptions, exec, options}});
}

}  // namespace lanvik::launch

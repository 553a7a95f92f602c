#include "launch/after_run.h"

#include "settings/keys.h"
#include "texts.h"

#include <QFileInfo>

namespace lanvik::launch {
namespace {

using platform::BoxState;

// Shows one result file when it holds output, else deletes it. A failure shows one message,
// and the next action goes on: after a failed examination that is the editor on the same path.
void ShowOrDelete(const QString& path, const QString& editor, RunServices& s) {
  const QString notFound = editor + texts::kNotFound;
  const QString name = s.os.DirLookup(path);
  const qint64 length = s.os.FileLength(path);
  const bool examined = length >= 0;
  // Only a file the run created is shown or deleted: a device (/dev/null), a FIFO or a socket
  // named as a result file is left alone.
  if (examined && !s.os.IsRegularFile(path)) return;
  if (!examined) s.ui.ShowMessage(notFound);
  if (!examined || (name.size() >= 2 && length >= 1)) {
    // The path is one argument whatever it holds, so a folder with a blank opens the right file.
    const platform::Launched editorRun = s.os.Launch({editor, platform::ShowStyle::Normal, {path}});
    if (!editorRun.ok()) s.ui.ShowMessage(notFound);
    return;  // the editor is not waited for
  }
  if (!s.os.DeleteFile(path)) s.ui.ShowMessage(notFound);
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
  if (request.stdOut == BoxState::Checked) ShowOrDelete(run.outPath, editor, s);
  if (request.stdErr == BoxState::Checked) ShowOrDelete(run.errPath, editor, s);
}

void NotifyHowItEnded(const RunRequest& request, const RunOutcome& run, platform::Ui& ui) {
  constexpr std::chrono::seconds kLongRun{10};
  const QStringList words = platform::SplitCommandLine(request.execText).words;
  const QString program = QFileInfo(words.value(0, request.execText)).fileName();
  const QString seconds = QString::number(run.ran.count() / 1000.0, 'f', 1);
  QString notice;
  if (!run.end) {
    notice = texts::kStillRunning.arg(program).arg(
        std::chrono::duration_cast<std::chrono::seconds>(run.ran).count());
  } else if (run.end->signalled) {
    notice = texts::kEndedBySignal.arg(program).arg(run.end->code).arg(seconds);
  } else if (run.end->code != 0 || run.ran > kLongRun) {
    notice = texts::kEndedWithStatus.arg(program).arg(run.end->code).arg(seconds);
  } else {
    return;
  }
  ui.Notify(notice, CommandLineOf(request).commandLine);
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

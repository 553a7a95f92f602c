// SPDX-License-Identifier: MIT
#include "dialogs/add_exec_dialog.h"

#include "platform/system/paths.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/modal.h"
#include "platform/widgets/twips.h"
#include "settings/settings.h"
#include "text/command_text.h"
#include "texts.h"

#include <QCompleter>
#include <QFileSystemModel>
#include <QFutureWatcher>
#include <QStringListModel>

namespace lanvik::dialogs {

using platform::Place;

AddExecDialog::AddExecDialog(AddExecState& state, const QString& caption, AddExecServices services,
                             QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      state_(state),
      services_(std::move(services)) {
  setWindowTitle(caption);
  cmdSelExe = new QPushButton(texts::kCmdSelExe, this);
  Place(cmdSelExe, 120, 60, 855, 315);
  txtExec = new QLineEdit(state_.text, this);
  Place(txtExec, 60, 480, 4275, 315);
  txtExec->setFont(platform::GothicFont(11.25));
  txtExec->setToolTip(state_.text);
  txtExec->setAccessibleName(texts::kNameTxtExec);
  cmdYes = new QPushButton(texts::kCmdYesAddExec, this);
  Place(cmdYes, 2400, 960, 855, 315);
  cmdNo = new QPushButton(texts::kCmdNo, this);
  Place(cmdNo, 3360, 960, 855, 315);
  for (QPushButton* b : {cmdSelExe, cmdYes, cmdNo}) platform::KeepCaptionInside(b);
  CompleteNames();
  setTabOrder(cmdSelExe, txtExec);
  setTabOrder(txtExec, cmdYes);
  setTabOrder(cmdYes, cmdNo);

  platform::SetFixedFrameSize(this, 4410, 1365);
  platform::SetFrameLeft(this, state_.place.x());
  platform::SetFrameTop(this, state_.place.y());

  connect(cmdSelExe, &QPushButton::clicked, this, &AddExecDialog::cmdSelExe_Click);
  connect(cmdYes, &QPushButton::clicked, this, &AddExecDialog::cmdYes_Click);
  connect(cmdNo, &QPushButton::clicked, this, &QDialog::reject);
  connect(txtExec, &QLineEdit::textChanged, this, &AddExecDialog::txtExec_Change);
}

// A word without "/" completes from the programs on PATH (listed once for the dialog, off its
// thread, the names offered as each folder is read), a text with "/" from the file system. The
// completions are offered in a list: the text is only ever what the user typed or picked.
void AddExecDialog::CompleteNames() {
  auto* completer = new QCompleter(this);
  completer->setCompletionMode(QCompleter::PopupCompletion);
  completer->setCaseSensitivity(Qt::CaseSensitive);
  // The dialog holds the models: a completer deletes a model of its own when it takes another.
  auto* programs = new QStringListModel(this);
  auto* files = new QFileSystemModel(this);
  files->setRootPath(QString());
  completer->setModel(programs);
  completer->setModelSorting(QCompleter::CaseSensitivelySortedModel);
  const auto choose = [=](const QString& text) {
    const bool path = text.contains(u'/');
    QAbstractItemModel* wanted =
        path ? static_cast<QAbstractItemModel*>(files) : static_cast<QAbstractItemModel*>(programs);
    if (completer->model() != wanted) {
      completer->setModel(wanted);
      // The program names are kept sorted: the completer looks them up by halves, not one by
      // one. The file system's names come in the order it lists them.
      completer->setModelSorting(path ? QCompleter::UnsortedModel
                                      : QCompleter::CaseSensitivelySortedModel);
    }
    // The completer does not read folders itself: the typed path's folder is read for it.
    if (!path) return;
    const QModelIndex folder = files->index(text.left(text.lastIndexOf(u'/') + 1));
    if (files->canFetchMore(folder)) files->fetchMore(folder);
  };
  choose(txtExec->text());
  connect(txtExec, &QLineEdit::textEdited, completer, choose);
  // A folder read since the last key offers its names at once.
  connect(files, &QFileSystemModel::directoryLoaded, completer, [this, completer, files] {
    if (completer->model() != files) return;
    completer->setCompletionPrefix(txtExec->text());
    if (txtExec->hasFocus()) completer->complete();
  });
  // The names of each folder of PATH join the others as it is read.
  auto* listing = new QFutureWatcher<QStringList>(this);
  const auto offer = [this, completer, programs] {
    programs->setStringList(programNames_.offered());
    if (completer->model() != programs || txtExec->text().isEmpty()) return;
    completer->setCompletionPrefix(txtExec->text());
    if (txtExec->hasFocus()) completer->complete();
  };
  connect(listing, &QFutureWatcher<QStringList>::resultReadyAt, completer,
          [this, listing, offer](int index) {
            if (programNames_.Add(listing->resultAt(index))) offer();
          });
  connect(listing, &QFutureWatcher<QStringList>::finished, completer, [this, offer] {
    if (programNames_.Flush()) offer();
  });
  programsOnPath_ = platform::ListProgramsOnPath(services_.readFolder);
  listing->setFuture(programsOnPath_);
  txtExec->setCompleter(completer);
}

AddExecDialog::~AddExecDialog() {
  programsOnPath_.cancel();  // a listing still under way stops after its folder
}

void AddExecDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  platform::SetFixedFrameSize(this, 4410, 1365);  // the frame is known now
  txtExec->setFocus();
  cmdYes->setDefault(true);
}

void AddExecDialog::txtExec_Change() {
  state_.text = txtExec->text();
  txtExec->setToolTip(state_.text);
}

void AddExecDialog::cmdSelExe_Click() {
  const bool lfn = services_.lfnOn();
  platform::CommonDialog& dlg = state_.dlgOpen;
  dlg.Flags = lfn ? 0 : platform::OFN_NOLONGNAMES | platform::OFN_ALLOWMULTISELECT;
  dlg.Filter = texts::kExecFilter;
  // A cancelled pick changes nothing: the answer it leaves is the previous pick's.
  if (!dlg.ShowOpen()) return;
  const QString picked = text::ExecTextOfPick(dlg.FileName, dlg.pickedPaths, lfn);
  if (!picked.isEmpty()) txtExec->setText(txtExec->text() + picked);
  dlg.InitDir = text::GetCommandDir(txtExec->text());
}

void AddExecDialog::cmdYes_Click() {
  const QString text = txtExec->text();
  if (text.isEmpty()) return;
  // Its section would be COMMON: its flags and history would overwrite the program's values.
  if (settings::NamesTheCommonSection(text)) {
    services_.ui.ShowMessage(texts::kCommonIsNoExecutable);
    return;
  }
  // A name is a section's and a list entry's: one line of the settings file must hold it.
  if (!settings::FitsOnALine(text)) {
    services_.ui.ShowMessage(texts::kLineBreakInExecutable);
    return;
  }
  services_.executables.InsertItem(text, 0);
  services_.executables.SetListIndex(0);  // loads the executable, creating its section if new
  // Stored at once, so that an added executable survives a quit before any run.
  services_.storeList();
  accept();
}

}  // namespace lanvik::dialogs

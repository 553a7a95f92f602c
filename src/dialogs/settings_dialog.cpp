// SPDX-License-Identifier: MIT
#include "dialogs/settings_dialog.h"

#include "platform/system/os.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/modal.h"
#include "platform/widgets/twips.h"
#include "settings/keys.h"
#include "text/command_text.h"
#include "texts.h"

namespace lanvik::dialogs {

using platform::Place;
namespace key = settings::key;

SettingsDialog::SettingsDialog(Context context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      context_(std::move(context)),
      dlgSet(context_.fileDialogs) {
  setWindowTitle(texts::kSetCaption);
  const QFont gothic = platform::GothicFont(9.75);
  const auto label = [&](const QString& caption, int top, int width) {
    auto* l = new QLabel(caption, this);
    Place(l, 120, top, width, 255);
    l->setFont(gothic);
    platform::KeepCaptionInside(l);
    return l;
  };
  const auto field = [&](int top) {
    auto* t = new QLineEdit(this);
    Place(t, 120, top, 4155, 315);
    t->setFont(gothic);
    return t;
  };
  const auto button = [&](const QString& caption, int left, int top) {
    auto* b = new QPushButton(caption, this);
    Place(b, left, top, 855, 315);
    platform::KeepCaptionInside(b);
    return b;
  };
  lblTmp = label(texts::kLblTmp, 60, 1695);
  CmdTmp = button(texts::kCmdTmp, 3360, 0);
  txtTmp = field(360);
  lblTmpErr = label(texts::kLblTmpErr, 780, 1815);
  cmdErr = button(texts::kCmdErr, 3360, 720);
  txtErr = field(1080);
  lblEditor = label(texts::kLblEditor, 1500, 1155);
  cmdEditor = button(texts::kCmdEditor, 3360, 1440);
  txtEditor = field(1800);
  cmdYes = button(texts::kCmdYesSet, 2400, 2220);
  cmdNo = button(texts::kCmdNo, 3360, 2220);
  cmdYes->setDefault(true);
  // A screen reader names each field by its label.
  lblTmp->setBuddy(txtTmp);
  lblTmpErr->setBuddy(txtErr);
  lblEditor->setBuddy(txtEditor);
  const QList<QWidget*> order{txtTmp, CmdTmp, txtErr, cmdErr, txtEditor, cmdEditor, cmdYes, cmdNo};
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  platform::SetFixedFrameSize(this, 4410, 2580);
  platform::SetFrameLeft(this, context_.placeTwips.x());
  platform::SetFrameTop(this, context_.placeTwips.y());

  const settings::Settings& s = context_.settings;
  txtTmp->setText(s.ReadOutFile(context_.resultDir));
  txtErr->setText(s.ReadErrFile(context_.resultDir));
  // NOTEPAD.EXE, as the file holds it, is the desktop's opener here: the field says so.
  connect(txtEditor, &QLineEdit::textChanged, this, [this](const QString& editor) {
    txtEditor->setToolTip(platform::OpensWithTheDesktop(editor) ? texts::kEditorIsOpener
                                                                : QString());
  });
  txtEditor->setText(s.ReadEditor());

  connect(CmdTmp, &QPushButton::clicked, this,
          [this] { BrowseInto(txtTmp, texts::kAllFilesFilter, Browse::ResultFile); });
  connect(cmdErr, &QPushButton::clicked, this,
          [this] { BrowseInto(txtErr, texts::kAllFilesFilter, Browse::ResultFile); });
  connect(cmdEditor, &QPushButton::clicked, this,
          [this] { BrowseInto(txtEditor, texts::kEditorFilter, Browse::Editor); });
  connect(cmdYes, &QPushButton::clicked, this, &SettingsDialog::cmdYes_Click);
  connect(cmdNo, &QPushButton::clicked, this, &QDialog::reject);
}

void SettingsDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  platform::SetFixedFrameSize(this, 4410, 2580);  // the frame is known now
}

void SettingsDialog::BrowseInto(QLineEdit* field, const QString& filter, Browse kind) {
  const bool editor = kind == Browse::Editor;
  // With no flags set, CommonDialog allows a single pick, accepts a name that does not exist yet,
  // and does not ask before an existing file is chosen for replacement.
  dlgSet.Flags = 0;
  // The editor field holds a command line rather than a bare path, so its folder is found by a
  // different function, and its pick is converted before it goes into the field.
  dlgSet.InitDir = editor ? text::GetCommandDir(field->text()) : text::FolderOfPath(field->text());
  dlgSet.FileName = field->text();
  dlgSet.Filter = filter;
  if (!(editor ? dlgSet.ShowOpen() : dlgSet.ShowSave())) return;  // the field stays as it was
  field->setText(editor ? text::EditorTextOfPick(dlgSet.FileName) : dlgSet.FileName);
}

// Each failed check shows one message and returns with the dialog still open and nothing written,
// so the user can correct the field.
void SettingsDialog::cmdYes_Click() {
  if (txtEditor->text().isEmpty() || txtTmp->text().isEmpty() || txtErr->text().isEmpty()) {
    context_.ui.ShowMessage(texts::kFillInEverything);
    return;
  }
  // One line of the settings file holds each value: a line break pasted into a field is refused
  // here, with the dialog open, rather than lost by the write.
  if (!settings::FitsOnALine(txtTmp->text()) || !settings::FitsOnALine(txtErr->text()) ||
      !settings::FitsOnALine(txtEditor->text())) {
    context_.ui.ShowMessage(texts::kLineBreakInSetting);
    return;
  }
  // Compared as files, not as texts: "/d/R.TXT", "/d/./R.TXT" and a link to it are one file.
  const QString out = txtTmp->text(), err = txtErr->text();
  if (out == err || platform::SameFile(out, err)) {
    context_.ui.ShowMessage(texts::kSameResultFiles);
    return;
  }
  const settings::Settings& s = context_.settings;
  // Redirect in the launch code refuses these same two files when a program is run; checking here
  // tells the user while the path can still be edited.
  for (const QString& result : {out, err}) {
    if (platform::SameFile(result, s.path())) {
      context_.ui.ShowMessage(texts::kResultIsSettingsFile);
      return;
    }
    if (platform::SameFile(result, QString::fromUtf16(platform::kRunningProgram))) {
      context_.ui.ShowMessage(texts::kResultIsProgram);
      return;
    }
  }
  // The three in this order, as one write: the file never holds a new output file with an old
  // error file.
  const QString common = settings::kCommon.toString();
  (void)s.WriteQuotedAll({{common, key::kOutFile.toString(), txtTmp->text()},
                          {common, key::kErrFile.toString(), txtErr->text()},
                          {common, key::kEditor.toString(), txtEditor->text()}});
  // ResultSettings is filled by position, so the values must follow its field order: output file,
  // error file, editor.
  context_.stored({txtTmp->text(), txtErr->text(), txtEditor->text()});
  accept();
}

}  // namespace lanvik::dialogs

// SPDX-License-Identifier: MIT
#include "app/main_window.h"

#include "dialogs/settings_dialog.h"
#include "launch/after_run.h"
#include "platform/ini/profile.h"
#include "platform/system/constants.h"
#include "platform/widgets/accessible.h"
#include "platform/widgets/twips.h"
#include "settings/keys.h"
#include "settings/places.h"
#include "text/command_text.h"
#include "texts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMoveEvent>
#include <QScopedValueRollback>

namespace lanvik::app {
namespace {

namespace key = settings::key;
using platform::BoxState;
using platform::Place;
using platform::TwipsToPixels;

// The window can only change its width: its height stays 2770 and its width at least 3900.
// The height counts a frame of 400 twips, so the inside is always the designed 2370 twips high,
// whatever frame the desktop draws (a taller title bar, or client-side decorations, must not
// cut off the bottom row of buttons).
constexpr int kHeight = 2770;
constexpr int kCountedFrame = 400;
constexpr int kClientHeight = kHeight - kCountedFrame;
constexpr int kMinWidth = 3900;
constexpr int kDesignedWidth = 3990;

// The push buttons stand in three columns against the right edge.
constexpr int kRightMargin = 240;
constexpr int kButtonWidth = 840;
constexpr int kButtonGap = 110;
constexpr int kButtonHeight = 320;
int ColumnLeft(int width, int k) {
  return width - kRightMargin - k * kButtonWidth - (k - 1) * kButtonGap;
}

// A geometry value as it is written: a decimal number, with a leading blank when it is not
// negative.
QString GeometryText(int twips) {
  return twips < 0 ? QString::number(twips) : u' ' + QString::number(twips);
}

}  // namespace

QString VersionText(const platform::Version& v) {
  // In hundredths, so that no rounding can show 1.35 as 1.34.
  const int hundredths = v.major * 100 + v.minor * 10 + v.revision;
  return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QChar(u'0'));
}

MainWindow::MainWindow(Services services)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      services_(services),
      writeFailures_(services.ui),
      dlgOption(services.fileDialogs) {
  platform::InstallAccessibleInterfaces();
  CreateControls();
}

void MainWindow::CreateControls() {
  using texts::kTipRedirect;
  const QFont small = platform::GothicFont(9.75);
  const QFont large = platform::GothicFont(11.25);
  const auto label = [&](const QString& caption, const QString& tip, int l, int t, int w, int h) {
    auto* c = new QLabel(caption, this);
    Place(c, l, t, w, h);
    c->setFont(small);
    c->setToolTip(tip);
    platform::KeepCaptionInside(c);
    return c;
  };
  const auto button = [&](const QString& caption, const QString& tip, int l, int t) {
    auto* c = new QPushButton(caption, this);
    Place(c, l, t, 855, 315);
    c->setToolTip(tip);
    c->setAutoDefault(true);  // Enter presses the focused button, as Space does
    platform::KeepCaptionInside(c);
    return c;
  };
  const auto box = [&](const QString& caption, const QString& tip, int l, int w,
                       const QFont* font) {
    auto* c = new platform::CheckBox(caption, this);
    Place(c, l, 780, w, 315);
    if (font) c->setFont(*font);
    c->setToolTip(tip);
    platform::KeepCaptionInside(c);
    return c;
  };

  Label1 = label(texts::kLabel1, texts::kTipLabel1, 120, 120, 1215, 255);
  cmdExec = button(texts::kCmdExec, texts::kTipCmdExec, 2040, 60);
  cmdModify = button(texts::kCmdModify, texts::kTipCmdModify, 3000, 60);
  cboExec = new platform::DropDownList(this);
  Place(cboExec, 120, 420, 3795, 345);
  cboExec->setFont(large);
  chkDos = box(texts::kChkDos, texts::kTipChkDos, 120, 675, &small);
  chkStdOut = box(texts::kChkStdOut, kTipRedirect, 900, 615, &small);
  chkStdErr = box(texts::kChkStdErr, kTipRedirect, 1620, 615, &small);
  chkView = box(texts::kChkView, texts::kTipChkView, 2340, 735, &small);
  chkLFN = box(texts::kChkLfn, texts::kTipChkLfn, 3120, 915, nullptr);
  Label2 = label(texts::kLabel2, texts::kTipLabel2, 120, 1200, 975, 255);
  cmdOption = button(texts::kCmdOption, texts::kTipCmdOption, 3000, 1140);
  cboOption = new platform::EditCombo(this);
  Place(cboOption, 120, 1500, 3795, 345);
  cboOption->setFont(large);
  cmdGo = button(texts::kCmdGo, texts::kTipCmdGo, 1080, 1980);
  cmdGo->setDefault(true);
  cmdSet = button(texts::kCmdSet, texts::kTipCmdSet, 2040, 1980);
  cmdQuit = button(texts::kCmdQuit, texts::kTipCmdQuit, 3000, 1980);
  // A screen reader names the two combos by their labels, not by what they show.
  Label1->setBuddy(cboExec);
  Label2->setBuddy(cboOption);
  platform::NameForScreenReaders(cboExec, texts::kLabel1);
  platform::NameForScreenReaders(cboOption, texts::kLabel2);

  // The keyboard moves through the controls from top to bottom, left to right.
  const QList<QWidget*> order{cmdExec, cmdModify, cboExec,   chkDos, chkStdOut, chkStdErr, chkView,
                              chkLFN,  cmdOption, cboOption, cmdGo,  cmdSet,    cmdQuit};
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  platform::SetFrameWidth(this, kDesignedWidth);  // the designed size
  platform::SetFrameHeight(this, 2370);

  connect(cboExec, &platform::DropDownList::Click, this, &MainWindow::LoadExecutable);
  connect(chkStdOut, &platform::CheckBox::Click, this, &MainWindow::chkStdOut_Click);
  connect(chkStdErr, &platform::CheckBox::Click, this, &MainWindow::chkStdErr_Click);
  connect(chkView, &platform::CheckBox::Click, this, &MainWindow::chkView_Click);
  connect(chkLFN, &platform::CheckBox::Click, this, &MainWindow::chkLFN_Click);
  connect(cboOption, &platform::EditCombo::Change, this, &MainWindow::cboOption_Change);
  connect(cboExec, &platform::DropDownList::Forget, this, &MainWindow::ForgetExecutable);
  connect(cboOption, &platform::EditCombo::Forget, this, &MainWindow::ForgetOption);
  connect(cmdExec, &QPushButton::clicked, this, &MainWindow::cmdExec_Click);
  connect(cmdModify, &QPushButton::clicked, this, &MainWindow::cmdModify_Click);
  connect(cmdOption, &QPushButton::clicked, this, &MainWindow::cmdOption_Click);
  connect(cmdSet, &QPushButton::clicked, this, &MainWindow::cmdSet_Click);
  connect(cmdGo, &QPushButton::clicked, this, &MainWindow::cmdGo_Click);
  connect(cmdQuit, &QPushButton::clicked, this, &MainWindow::cmdQuit_Click);
}

void MainWindow::Load() {
  // The load's hundred and more reads look at the settings file's status once.
  const platform::SteadyReads oneLook;
  const settings::Places places =
      settings::ChoosePlaces(services_.host.ProgramDir(), services_.settingsFile);
  resultDir_ = places.resultDir;
  loaded_ = true;
  settings_ = settings::Settings(places.iniPath, &writeFailures_);
  FixHeight();
  setWindowTitle(texts::kCaptionPrefix + VersionText(services_.host.ProgramVersion()));

  QString outPath, errPath, editor;
  if (!services_.os.DirLookup(IniPath()).isEmpty()) {
    // A settings file that cannot be read (a FIFO, a folder, one without read permission) can
    // be written no more: the user hears it now rather than at the first lost setting.
    if (settings_.Unreadable())
      writeFailures_.Failed(IniPath(), {platform::WriteStep::Read, 0}, false);
    RestoreGeometry(settings_);
    outPath = settings_.ReadOutFile(resultDir_);
    errPath = settings_.ReadErrFile(resultDir_);
    editor = settings_.ReadEditor();
  } else {
    // The designed place and size (a spare's window may have been placed as a file said).
    move(0, 0);
    platform::SetFrameWidth(this, kDesignedWidth);
    outPath = settings::DefaultOutFile(resultDir_);
    errPath = settings::DefaultErrFile(resultDir_);
    editor = settings::kDefaultEditor.toString();
    (void)settings_.WriteFirstStart(resultDir_);
  }

  show();
  UpdateViewEnabled();
  FillExecutableList();
  cboExec->setToolTip(cboExec->text());
  SetResultToolTips(outPath, errPath, editor);
  FocusAtStart();
}

// The keyboard starts in the option text, its whole text selected: a typed text replaces the
// last one, End or an arrow keeps it, Enter runs. With nothing to run, it starts on 追加.
void MainWindow::FocusAtStart() {
  if (cboExec->ListCount() == 0) {
    cmdExec->setFocus();
    return;
  }
  cboOption->setFocus();
  cboOption->lineEdit()->selectAll();
}

void MainWindow::PlaceAsTheFileSays(const settings::Settings& file) {
  FixHeight();
  RestoreGeometry(file);
}

void MainWindow::FixHeight() {
  platform::FixHeight(this, TwipsToPixels(kClientHeight));
}

void MainWindow::RestoreGeometry(const settings::Settings& file) {
  const auto number = [&](QStringView k) {
    return static_cast<int>(settings::ReadNumber(file.ReadGeometry(k)));
  };
  platform::SetFrameTop(this, number(key::kTop));
  platform::SetFrameLeft(this, number(key::kLeft));
  platform::SetFrameWidth(this, number(key::kWidth));

  // The window stays on the screen; one larger than the screen stands at its top-left corner.
  const QSize screen = services_.host.ScreenSizeTwips();
  const QRect f = platform::FrameTwips(this);
  if (f.top() < 0) platform::SetFrameTop(this, 0);
  // The height is the designed one with its frame: the frame is not known before the window
  // is shown.
  if (platform::FrameTwips(this).top() + kHeight > screen.height())
    platform::SetFrameTop(this, std::max(0, screen.height() - kHeight));
  if (f.left() < 0) platform::SetFrameLeft(this, 0);
  if (platform::FrameTwips(this).left() + f.width() > screen.width())
    platform::SetFrameLeft(this, std::max(0, screen.width() - f.width()));
}

void MainWindow::FillExecutableList() {
  cboExec->Clear();
  cboExec->AppendItems(storedExecutables_.Load(settings_, settings::kCommon.toString()));
  if (cboExec->ListCount() > 0) cboExec->SetListIndex(0);
}

void MainWindow::StoreExecutableList() {
  (void)settings::StoreLists(settings_,
                             {{storedExecutables_, settings::kCommon.toString(), *cboExec}});
}

// Shift+Delete in the open executable list: the entry goes from the list and from the file
// (its section stays, so its flags come back if it is added again). The selected one gives its
// place to the one that takes it, as a selection does.
void MainWindow::ForgetExecutable(int index) {
  const bool selected = index == cboExec->ListIndex();
  cboExec->RemoveItem(index);
  (void)settings::StoreLists(settings_,
                             {{storedExecutables_, settings::kCommon.toString(), *cboExec}});
  if (selected && cboExec->ListCount() > 0)
    cboExec->SetListIndex(std::min(index, cboExec->ListCount() - 1));
}

// Shift+Delete in the open option history: the entry goes from the history and from the file;
// the option text stays as it is.
void MainWindow::ForgetOption(int index) {
  cboOption->RemoveItem(index);
  (void)settings::StoreLists(settings_, {{storedOptions_, cboExec->text(), *cboOption}});
}

void MainWindow::SetResultToolTips(const QString& outPath, const QString& errPath,
                                   const QString& editor) {
  chkStdOut->setToolTip(texts::kTipToFile.arg(outPath));
  chkStdErr->setToolTip(texts::kTipToFile.arg(errPath));
  chkView->setToolTip(texts::kTipWithEditor.arg(editor));
}

void MainWindow::UpdateViewEnabled() {
  chkView->setEnabled(chkStdOut->value() == BoxState::Checked ||
                      chkStdErr->value() == BoxState::Checked);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  KeepOuterWidthWhenTheFrameChanges();
  Form_Resize();
}

void MainWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  KeepOuterWidthWhenTheFrameChanges();
}

// Back from maximised or full screen, the window may get its size before its state says so: its
// rules are applied once more.
void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    KeepOuterWidthWhenTheFrameChanges();
    Form_Resize();
  }
}

// The window manager adds its frame only after the window is shown: the width set before that
// was meant for the outer frame, so the inside gives up what the frame takes. Otherwise the
// window would grow by a frame at every start.
void MainWindow::KeepOuterWidthWhenTheFrameChanges() {
  // A maximised or full-screen window takes the size it is given; its frame is looked at again
  // when it is back in its normal state.
  if (platform::SizedByTheDesktop(this)) return;
  normalFrame_ = platform::FrameMargins(this);
  const int extent = frameGeometry().width() - width();
  if (extent == frameExtent_) return;
  const int grown = extent - frameExtent_;
  frameExtent_ = extent;
  // The width rule's minimum was set for the inside without the frame: it gives up the same.
  setMinimumWidth(std::max(0, minimumWidth() - grown));
  resize(std::max(1, width() - grown), height());
}

// A maximised or full-screen window (a window manager or compositor may insist on either) keeps
// its controls laid out by the width it is given, with the rest of its height blank; only its
// normal state has its height and least width put back.
void MainWindow::Form_Resize() {
  if (isMinimized()) return;
  if (resizing_) return;  // the adjustments below resize the window once more
  const QScopedValueRollback guard(resizing_, true);

  if (!platform::SizedByTheDesktop(this)) {
    // Compared in pixels: twips do not survive the round trip through pixels exactly.
    const int frameWidth = frameGeometry().width() - width();
    const int heightPx = TwipsToPixels(kClientHeight);
    platform::FixHeight(this, heightPx);
    if (height() != heightPx) resize(width(), heightPx);
    const int minWidthPx = TwipsToPixels(kMinWidth) - frameWidth;
    if (minimumWidth() != minWidthPx) setMinimumWidth(minWidthPx);
    if (width() < minWidthPx) platform::SetFrameWidth(this, kMinWidth);
  }

  const int w = platform::FrameTwips(this).width();
  for (QPushButton* b : {cmdModify, cmdOption, cmdQuit})
    Place(b, ColumnLeft(w, 1), platform::PixelsToTwips(b->y()), kButtonWidth, kButtonHeight);
  for (QPushButton* b : {cmdExec, cmdSet})
    Place(b, ColumnLeft(w, 2), platform::PixelsToTwips(b->y()), kButtonWidth, kButtonHeight);
  Place(cmdGo, ColumnLeft(w, 3), platform::PixelsToTwips(cmdGo->y()), kButtonWidth, kButtonHeight);
  for (QComboBox* c : {static_cast<QComboBox*>(cboExec), static_cast<QComboBox*>(cboOption)})
    c->setGeometry(TwipsToPixels(120), c->y(), TwipsToPixels(w - 360), c->height());
}

// Enter on a push button presses that button (each is an auto-default button); from anywhere
// else it reaches the window, which presses the default button.
void MainWindow::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && cmdGo->isEnabled()) {
    cmdGo->click();
    return;
  }
  QWidget::keyPressEvent(event);
}

// The close box ends the program without storing the geometry; writes that failed before are
// tried once more, and what is still unsaved is told.
void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  StorePendingAtEnd({});
  services_.host.End();
}

void MainWindow::StorePendingAtEnd(const std::vector<settings::Settings::Entry>& last,
                                   Listener listener) {
  (void)settings_.WriteBareAll(last, settings::Settings::Tell::No);
  if (listener == Listener::Window) {
    writeFailures_.TellUnsavedAtEnd(IniPath());
  } else if (const QString unsaved = writeFailures_.UnsavedAtEnd(IniPath()); !unsaved.isEmpty()) {
    services_.ui.TellWithoutWindow(unsaved);
  }
}

void MainWindow::EndAsAsked() {
  StoreForTheSessionEnd();
  services_.host.End();
}

void MainWindow::StoreForTheSessionEnd() {
  if (loaded_) StorePendingAtEnd(PlaceAtEnd(), Listener::Nobody);
}

void MainWindow::cmdQuit_Click() {
  StorePendingAtEnd(PlaceAtEnd());
  services_.host.End();
}

std::vector<settings::Settings::Entry> MainWindow::PlaceAtEnd() const {
  // A window the desktop has maximised or made full screen is stored as it stood before,
  // so that the next start does not open it at the desktop's size.
  const QRect f = platform::NormalFrameTwips(this, normalFrame_);
  const QString common = settings::kCommon.toString();
  // One write: the file never holds a new top with an old left. Where the platform cannot
  // tell where the window stands, the stored place is kept as it is.
  std::vector<settings::Settings::Entry> geometry;
  if (services_.host.PlacesWindows()) {
    geometry.push_back({common, key::kTop.toString(), GeometryText(f.top())});
    geometry.push_back({common, key::kLeft.toString(), GeometryText(f.left())});
  }
  geometry.push_back({common, key::kWidth.toString(), GeometryText(f.width())});
  return geometry;
}

void MainWindow::LoadExecutable() {
  if (ListMode == ListModes::Nop) return;
  const QString exec = cboExec->text();

  settings_.KeepPickerFolder(exec);
  if (const auto flags = settings_.ReadFlags(exec)) {
    SetBoxFromFile(chkDos, flags->dos, nullptr);
    SetBoxFromFile(chkStdOut, flags->stdOut, &MainWindow::chkStdOut_Click);
    SetBoxFromFile(chkStdErr, flags->stdErr, &MainWindow::chkStdErr_Click);
    SetBoxFromFile(chkView, flags->view, &MainWindow::chkView_Click);
    // Each executable keeps its own long-name choice: LFN is stored at every change and run.
    if (flags->lfn) SetBoxFromFile(chkLFN, *flags->lfn, &MainWindow::chkLFN_Click);
  } else {
    // A new executable: its flags are stored unchecked, and the boxes show them so (LFN stays).
    settings_.WriteNewExecutableFlags(exec);
    for (platform::CheckBox* box : {chkDos, chkStdOut, chkStdErr, chkView})
      box->setValue(BoxState::Unchecked);
  }
  UpdateViewEnabled();
  AddExec().dlgOpen.InitDir = text::GetCommandDir(exec);

  cboOption->Clear();
  const QStringList options = storedOptions_.Load(settings_, exec);
  cboOption->AppendItems(options);
  // The first entry found becomes the text; without any, a single blank.
  cboOption->setText(options.isEmpty() ? QStringLiteral(" ") : options.front());

  cboExec->setToolTip(cboExec->text());
  cboOption->setToolTip(cboOption->text());
}

// Setting a box runs its click handler when the state changes, which stores the state back. A
// stored text that is not a state's own digit (a "7", say) is stored back as the state shown
// even when the box did not change.
void MainWindow::SetBoxFromFile(platform::CheckBox* box, QStringView text,
                                void (MainWindow::*handler)()) {
  const BoxState state = settings::ReadBoxState(text);
  const bool changes = box->value() != state;
  box->setValue(state);
  if (!changes && handler && text != settings::BoxStateText(state)) (this->*handler)();
}

void MainWindow::chkStdOut_Click() {
  settings_.WriteQuoted(cboExec->text(), key::kStdOut, settings::BoxStateText(chkStdOut->value()));
  UpdateViewEnabled();
}

void MainWindow::chkStdErr_Click() {
  settings_.WriteQuoted(cboExec->text(), key::kStdErr, settings::BoxStateText(chkStdErr->value()));
  UpdateViewEnabled();
}

void MainWindow::chkView_Click() {
  settings_.WriteQuoted(cboExec->text(), key::kView, settings::BoxStateText(chkView->value()));
}

void MainWindow::chkLFN_Click() {
  settings_.WriteQuoted(cboExec->text(), key::kLfn, settings::BoxStateText(chkLFN->value()));
}

void MainWindow::cboOption_Change() {
  cboOption->setToolTip(cboOption->text());
}

// The dialogs stand 400 twips below and right of the main window's top-left.
QPoint MainWindow::DialogPlace() const {
  const QRect f = platform::FrameTwips(this);
  return {f.left() + 400, f.top() + 400};
}

// The entry dialog's state comes into being at its first touch and goes when it closes.
dialogs::AddExecState& MainWindow::AddExec() {
  if (!addExec_) addExec_.emplace(services_.fileDialogs, DialogPlace());
  return *addExec_;
}

void MainWindow::ShowAddExec(const QString& caption) {
  {
    dialogs::AddExecDialog dialog(
        AddExec(), caption,
        {*cboExec, [this] { return chkLFN->value() != BoxState::Unchecked; },
         [this] { StoreExecutableList(); }, services_.ui, services_.readFolder},
        this);
    services_.modal.Run(dialog);
  }
  addExec_.reset();
}

void MainWindow::cmdExec_Click() {
  ShowAddExec(texts::kAddExecCaption);
}

void MainWindow::cmdModify_Click() {
  AddExec().text = cboExec->text();
  ShowAddExec(texts::kModifyExecCaption);
}

void MainWindow::cmdSet_Click() {
  dialogs::SettingsDialog dialog(
      {settings_, resultDir_, services_.fileDialogs, services_.ui, DialogPlace(),
       [this](const dialogs::ResultSettings& r) {
         SetResultToolTips(r.outFile, r.errFile, r.editor);
       }},
      this);
  services_.modal.Run(dialog);
}

void MainWindow::cmdOption_Click() {
  const QString exec = cboExec->text();
  const bool lfn = chkLFN->value() != BoxState::Unchecked;
  dlgOption.Flags = lfn ? platform::OFN_EXPLORER | platform::OFN_FILEMUSTEXIST |
                              platform::OFN_PATHMUSTEXIST | platform::OFN_ALLOWMULTISELECT |
                              platform::OFN_HIDEREADONLY | platform::OFN_READONLY
                        : platform::OFN_NOLONGNAMES | platform::OFN_ALLOWMULTISELECT;
  dlgOption.Filter = texts::kAllFilesFilter;
  dlgOption.InitDir = settings_.Read(exec, key::kOptDir, platform::kRootFolder);
  // A cancelled pick changes nothing: its answer would be the previous pick's once more.
  if (!dlgOption.ShowOpen()) return;
  const text::PickedFiles picked =
      text::OptionTextOfPick(dlgOption.FileName, dlgOption.pickedPaths, lfn);
  settings_.WriteQuoted(exec, key::kOptDir, picked.folder);
  // A pick is a word of its own: it is not glued to the last word typed.
  QString options = cboOption->text();
  if (!picked.append.isEmpty() && !options.isEmpty() && !options.back().isSpace()) options += u' ';
  cboOption->setText(options + picked.append);
  cboOption->setToolTip(cboOption->text());
}

launch::RunRequest MainWindow::CurrentRun() const {
  return {cboExec->text(),    cboOption->text(), chkDos->value(), chkStdOut->value(),
          chkStdErr->value(), chkView->value(),  chkLFN->value(), chkView->isEnabled()};
}

void MainWindow::cmdGo_Click() {
  const launch::RunRequest request = CurrentRun();
  launch::RunServices run{settings_, services_.os, services_.ui, resultDir_,
                          services_.runTimeLimit};
  const launch::RunOutcome outcome = launch::RunCommand(request, run);
  if (!outcome.launched) return;
  launch::ViewResults(request, outcome, run);
  launch::UpdateHistory(request, outcome,
                        {*cboExec, storedExecutables_, *cboOption, storedOptions_,
                         [this] {
                           const QScopedValueRollback nop(ListMode, ListModes::Nop);
                           cboExec->SetListIndex(0);
                         }},
                        settings_);
  launch::NotifyHowItEnded(request, outcome, services_.ui);
}

}  // namespace lanvik::app

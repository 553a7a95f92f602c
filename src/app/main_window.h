// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs/add_exec_dialog.h"
#include "launch/run_command.h"
#include "platform/system/os.h"
#include "platform/system/paths.h"
#include "platform/ui/ui.h"
#include "platform/widgets/controls.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/host.h"
#include "platform/widgets/modal.h"
#include "settings/settings.h"
#include "settings/stored_list.h"

#include <QLabel>
#include <QMargins>
#include <QPushButton>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

namespace lanvik::app {

// What the main window reaches outside itself.
struct Services {
  platform::Host& host;
  platform::Os& os;
  platform::Ui& ui;
  platform::FileDialogs& fileDialogs;
  platform::ModalRunner& modal;
  std::chrono::milliseconds runTimeLimit = platform::kRunTimeLimit;
  QString settingsFile = {};  // named on the command line; empty: the usual place
  platform::FolderReader readFolder = platform::ProgramsInFolder;  // the folders of PATH
};

// The main window: the executable list, the flags, the option text and the buttons.
class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(Services services);

  // The load of the window: settings file, caption, geometry, executable list. Shows it.
  void Load();
  // The window's height, place and width as the load sets them from `file`, without loading
  // anything else: a spare's window, placed so while it waits, is then painted at the size it
  // is shown at, and its load finds nothing to lay out again.
  void PlaceAsTheFileSays(const settings::Settings& file);
  // The full path of the settings file, fixed by the load; the settings hold it.
  [[nodiscard]] const QString& IniPath() const { return settings_.path(); }

  // The controls, by their names.
  QLabel* Label1;
  QPushButton* cmdExec;
  QPushButton* cmdModify;
  platform::DropDownList* cboExec;
  platform::CheckBox* chkDos;
  platform::CheckBox* chkStdOut;
  platform::CheckBox* chkStdErr;
  platform::CheckBox* chkView;
  platform::CheckBox* chkLFN;
  QLabel* Label2;
  QPushButton* cmdOption;
  platform::EditCombo* cboOption;
  QPushButton* cmdGo;
  QPushButton* cmdSet;
  QPushButton* cmdQuit;

  void UpdateViewEnabled();

  // The system asks the program to end (SIGTERM, SIGHUP): it stores what 終了 stores and ends;
  // what cannot be stored is told without a window.
  void EndAsAsked();
  // The desktop session ends: what 終了 stores is stored now, and what cannot be is told without
  // a window; the session ends the program.
  void StoreForTheSessionEnd();

  // While the history update puts the executable that just ran back at the top and selects it,
  // the selection handler must not reload that executable's settings: "NOP" then, else "NORM".
  enum class ListModes { Norm, Nop };
  ListModes ListMode = ListModes::Norm;
  // The executable entry dialog's state, while it exists.
  [[nodiscard]] const dialogs::AddExecState* addExecState() const {
    return addExec_ ? &*addExec_ : nullptr;
  }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  void FixHeight();
  void RestoreGeometry(const settings::Settings& file);
  void FillExecutableList();
  void FocusAtStart();
  // Stores the executable list as the window shows it, with what other windows added.
  void StoreExecutableList();
  void ForgetExecutable(int index);
  void ForgetOption(int index);
  // At the program's end: the last values and every write still pending, as one write; what
  // cannot be stored is told.
  enum class Listener { Window, Nobody };  // whether a message box can be seen
  void StorePendingAtEnd(const std::vector<settings::Settings::Entry>& last,
                         Listener listener = Listener::Window);
  // The window's place and width as 終了 stores them.
  [[nodiscard]] std::vector<settings::Settings::Entry> PlaceAtEnd() const;
  void SetResultToolTips(const QString& outPath, const QString& errPath, const QString& editor);
  void Form_Resize();
  void KeepOuterWidthWhenTheFrameChanges();

  void LoadExecutable();
  void SetBoxFromFile(platform::CheckBox* box, QStringView text, void (MainWindow::*handler)());
  void chkStdOut_Click();
  void chkStdErr_Click();
  void chkView_Click();
  void chkLFN_Click();
  void cboOption_Change();
  void cmdExec_Click();
  void cmdModify_Click();
  void cmdOption_Click();
  void cmdSet_Click();
  dialogs::AddExecState& AddExec();
  void ShowAddExec(const QString& caption);
  [[nodiscard]] QPoint DialogPlace() const;
  void cmdGo_Click();
  void cmdQuit_Click();

  [[nodiscard]] launch::RunRequest CurrentRun() const;

  Services services_;
  settings::WriteFailures writeFailures_;
  settings::Settings settings_;
  QString resultDir_;  // the folder of the default result files
  // What the window last read or stored of its two lists.
  settings::StoredList storedExecutables_ = settings::StoredList::Executables();
  settings::StoredList storedOptions_ = settings::StoredList::Options();
  std::optional<dialogs::AddExecState> addExec_;
  platform::CommonDialog dlgOption;
  bool loaded_ = false;  // a spare's window is not, until it is woken
  bool resizing_ = false;
  int frameExtent_ = 0;   // the frame's width as last seen, in pixels
  QMargins normalFrame_;  // the frame's sides as last seen in the normal state, in pixels
};

// The caption's version: major + minor × 0.1 + revision × 0.01 with two decimals.
[[nodiscard]] QString VersionText(const platform::Version& version);

}  // namespace lanvik::app

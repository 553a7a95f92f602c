// SPDX-License-Identifier: MIT
#pragma once

#include "dialogs/program_names.h"
#include "platform/system/paths.h"
#include "platform/ui/list_control.h"
#include "platform/ui/ui.h"
#include "platform/widgets/file_dialog.h"

#include <QDialog>
#include <QFuture>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>

#include <functional>

namespace lanvik::dialogs {

// What the executable entry dialog keeps while it exists: from its first touch (a selection
// handing it the picker folder, or opening it) until it closes.
struct AddExecState {
  AddExecState(platform::FileDialogs& dialogs, QPoint placeTwips)
      : dlgOpen(dialogs), place(placeTwips) {}

  QString text;
  platform::CommonDialog dlgOpen;  // its InitDir is where the picker opens
  QPoint place;                    // top-left in twips, fixed when the state came into being
};

// What the entry dialog reaches in the main window.
struct AddExecServices {
  platform::ListControl& executables;
  std::function<bool()> lfnOn;      // whether LFN is on
  std::function<void()> storeList;  // stores the executable list
  platform::Ui& ui;
  platform::FolderReader readFolder = platform::ProgramsInFolder;  // for the names on PATH
};

// The executable entry dialog: the user types or browses an executable text, and OK puts it at
// the top of the executable list, selects it and stores the list.
class AddExecDialog : public QDialog {
  Q_OBJECT
 public:
  AddExecDialog(AddExecState& state, const QString& caption, AddExecServices services,
                QWidget* parent);
  ~AddExecDialog() override;

  QPushButton* cmdSelExe;
  QLineEdit* txtExec;
  QPushButton* cmdYes;
  QPushButton* cmdNo;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CompleteNames();
  void cmdSelExe_Click();
  void cmdYes_Click();
  void txtExec_Change();

  AddExecState& state_;
  AddExecServices services_;
  ProgramNames programNames_;
  QFuture<QStringList> programsOnPath_;
};

}  // namespace lanvik::dialogs

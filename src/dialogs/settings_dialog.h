// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/ui.h"
#include "platform/widgets/file_dialog.h"
#include "settings/settings.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>

#include <functional>

namespace lanvik::dialogs {

// The result file of standard output, that of standard error, and the editor that shows them.
struct ResultSettings {
  QString outFile;
  QString errFile;
  QString editor;
};

// The settings dialog: the three program-wide result settings, checked and stored on OK.
class SettingsDialog : public QDialog {
  Q_OBJECT
 public:
  struct Context {
    const settings::Settings& settings;
    QString resultDir;  // the folder of the default result files
    platform::FileDialogs& fileDialogs;
    platform::Ui& ui;
    QPoint placeTwips;                                  // top-left of the dialog
    std::function<void(const ResultSettings&)> stored;  // after OK: the main window's tool tips
  };

  SettingsDialog(Context context, QWidget* parent);

  QLabel* lblTmp;
  QPushButton* CmdTmp;
  QLineEdit* txtTmp;
  QLabel* lblTmpErr;
  QPushButton* cmdErr;
  QLineEdit* txtErr;
  QLabel* lblEditor;
  QPushButton* cmdEditor;
  QLineEdit* txtEditor;
  QPushButton* cmdYes;
  QPushButton* cmdNo;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // What a browse button's field holds: a result file's path, or the editor's command line.
  enum class Browse { ResultFile, Editor };
  void BrowseInto(QLineEdit* field, const QString& filter, Browse kind);
  void cmdYes_Click();

  Context context_;
  platform::CommonDialog dlgSet;
};

}  // namespace lanvik::dialogs

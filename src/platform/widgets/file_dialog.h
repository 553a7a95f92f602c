// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QFileDialog;
class QFileInfo;
class QWidget;

namespace lanvik::platform {

// The Windows open-file-name flags the program uses.
inline constexpr long OFN_READONLY = 0x1;
inline constexpr long OFN_OVERWRITEPROMPT = 0x2;
inline constexpr long OFN_HIDEREADONLY = 0x4;
inline constexpr long OFN_ALLOWMULTISELECT = 0x200;
inline constexpr long OFN_PATHMUSTEXIST = 0x800;
inline constexpr long OFN_FILEMUSTEXIST = 0x1000;
inline constexpr long OFN_NOLONGNAMES = 0x40000;
inline constexpr long OFN_EXPLORER = 0x80000;

// One filter of a file dialog: its caption as the program shows it, and its patterns.
struct NameFilter {
  QString caption;       // "実行ファイル(*.exe;*.com)"
  QStringList patterns;  // as Windows reads them: "*.exe", and "*.*" for every name
  bool operator==(const NameFilter&) const = default;
};

// Whether the dialog shows a file under the filter. Folders always show, so that the user can
// walk into them. A name shows when it matches a pattern as on Windows ("*.*" matches every
// name, with a dot or without; letter case does not count). A filter of Windows programs
// (*.exe, *.com, *.bat, *.pif) shows, on Linux, the files this user may execute too.
[[nodiscard]] bool Shows(const NameFilter& filter, const QFileInfo& file);

// One showing of a file dialog, as plain data.
struct FileDialogRequest {
  enum class Kind { Open, Save };
  Kind kind = Kind::Open;
  std::vector<NameFilter> filters;
  QString initDir;
  QString fileName;  // preset
  bool multiple = false;
  bool mustExist = false;
  bool confirmOverwrite = false;  // a save dialog asks before replacing a file
};

// Shows file dialogs: the chosen files' full paths, or nothing when the user cancelled.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  [[nodiscard]] virtual std::optional<QStringList> Show(const FileDialogRequest& request) = 0;
};

class QtFileDialogs : public FileDialogs {
 public:
  explicit QtFileDialogs(QWidget* owner = nullptr) : owner_(owner) {}
  void setOwner(QWidget* owner) { owner_ = owner; }
  std::optional<QStringList> Show(const FileDialogRequest& request) override;

 private:
  QWidget* owner_;
  QSize size_;  // the size the user last gave a dialog: kept for the session
};

// The file dialog control: its properties keep their values between showings.
class CommonDialog {
 public:
  explicit CommonDialog(FileDialogs& dialogs) : dialogs_(dialogs) {}

  long Flags = 0;
  QString Filter;  // "description|patterns|description|patterns", patterns separated by ";"
  QString InitDir;
  QString FileName;  // preset before showing; the answer after
  // The full paths of the files the last showing that was not cancelled gave, in its order:
  // an answer of several files separated by blanks cannot be taken apart again when their
  // names hold blanks.
  QStringList pickedPaths;

  // Both return false when the user cancelled; FileName then keeps the value it had.
  bool ShowOpen();
  bool ShowSave();

 private:
  bool Show(FileDialogRequest::Kind kind);
  FileDialogs& dialogs_;
};

// "description|*.a;*.b|…" as filters.
[[nodiscard]] std::vector<NameFilter> NameFilters(const QString& filter);

// Sets up a Qt file dialog for a request (Qt's own dialog, whose view can be filtered).
void SetUpDialog(QFileDialog& dialog, const FileDialogRequest& request);

// Once the dialog has listed a folder, widens every column of the listing to its contents and
// caption; with `grow`, the dialog grows (up to the screen) until they are all in sight.
void ShowColumnsWhole(QFileDialog& dialog, bool grow);

}  // namespace lanvik::platform

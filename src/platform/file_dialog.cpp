#include "platform/file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace lanvik::platform {

QStringList NameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(u';', u' ');
    // Qt takes the patterns from the last parentheses, after the description's own.
    filters << parts[i] + QStringLiteral(" (") + patterns + u')';
  }
  return filters;
}

std::optional<QStringList> QtFileDialogs::Show(const FileDialogRequest& request) {
  QFileDialog dialog(owner_);
  const bool save = request.kind == FileDialogRequest::Kind::Save;
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save                ? QFileDialog::AnyFile
                     : request.multiple  ? QFileDialog::ExistingFiles
                     : request.mustExist ? QFileDialog::ExistingFile
                                         : QFileDialog::AnyFile);
  if (!request.nameFilters.isEmpty()) dialog.setNameFilters(request.nameFilters);
  if (!request.initDir.isEmpty()) dialog.setDirectory(request.initDir);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.selectedFiles();
}

bool CommonDialog::ShowOpen() {
  return Show(FileDialogRequest::Kind::Open);
}
bool CommonDialog::ShowSave() {
  return Show(FileDialogRequest::Kind::Save);
}

bool CommonDialog::Show(FileDialogRequest::Kind kind) {
  FileDialogRequest request;
  request.kind = kind;
  request.nameFilters = NameFilters(Filter);
  request.initDir = InitDir;
  request.fileName = FileName;
  request.multiple = (Flags & OFN_ALLOWMULTISELECT) != 0;
  request.mustExist = (Flags & OFN_FILEMUSTEXIST) != 0;
  const std::optional<QStringList> files = dialogs_.Show(request);
  if (!files) return false;

  if (files->size() <= 1) {
    FileName = files->value(0);
    return true;
  }
  // Several files: the folder, then each name, separated by NUL with OFN_EXPLORER and by
  // blanks without it (there are no short names here).
  const QChar separator = (Flags & OFN_EXPLORER) ? QChar(u'\0') : QChar(u' ');
  QString answer = QFileInfo(files->front()).absolutePath();
  for (const QString& file : *files) answer += separator + QFileInfo(file).fileName();
  FileName = answer;
  return true;
}

}  // namespace lanvik::platform

#include "platform/file_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QRegularExpression>
#include <QSortFilterProxyModel>

#include <algorithm>

namespace lanvik::platform {
namespace {

// The patterns of Windows programs: a filter made of them means "programs".
bool IsProgramPattern(const QString& pattern) {
  static const QStringList programs{QStringLiteral("*.exe"), QStringLiteral("*.com"),
                                    QStringLiteral("*.bat"), QStringLiteral("*.pif")};
  return programs.contains(pattern, Qt::CaseInsensitive);
}

bool MatchesName(const QString& pattern, const QString& name) {
  // Windows reads "*.*" as every name; Qt's wildcard would want a dot.
  if (pattern == u"*.*" || pattern == u"*") return true;
  return QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive).match(name).hasMatch();
}

// The view of Qt's dialog, filtered as the selected filter shows files (its model shows them
// all).
class FilterProxy : public QSortFilterProxyModel {
 public:
  FilterProxy(std::vector<NameFilter> filters, QObject* parent)
      : QSortFilterProxyModel(parent), filters_(std::move(filters)) {}

  void Select(size_t index) {
    selected_ = std::min(index, filters_.empty() ? 0 : filters_.size() - 1);
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (filters_.empty()) return true;
    const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!model) return true;
    return Shows(filters_[selected_], model->fileInfo(model->index(row, 0, parent)));
  }

 private:
  std::vector<NameFilter> filters_;
  size_t selected_ = 0;
};

}  // namespace

bool Shows(const NameFilter& filter, const QFileInfo& file) {
  if (file.isDir()) return true;
  const bool programs = !filter.patterns.isEmpty() &&
                        std::all_of(filter.patterns.begin(), filter.patterns.end(),
                                    [](const QString& p) { return IsProgramPattern(p); });
  if (programs && file.isExecutable()) return true;
  return std::any_of(filter.patterns.begin(), filter.patterns.end(),
                     [&](const QString& p) { return MatchesName(p, file.fileName()); });
}

std::vector<NameFilter> NameFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  std::vector<NameFilter> filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    filters.push_back({parts[i], parts[i + 1].split(u';', Qt::SkipEmptyParts)});
  return filters;
}

void SetUpDialog(QFileDialog& dialog, const FileDialogRequest& request) {
  // Qt's own dialog: a desktop's dialog could not be filtered as the filters mean.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  const bool save = request.kind == FileDialogRequest::Kind::Save;
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save                ? QFileDialog::AnyFile
                     : request.multiple  ? QFileDialog::ExistingFiles
                     : request.mustExist ? QFileDialog::ExistingFile
                                         : QFileDialog::AnyFile);
  // Flags without the overwrite prompt ask nothing when a file is picked to be replaced.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  if (!request.filters.empty()) {
    // Each filter's caption is shown as it is; the model lists every name and the view shows
    // what the selected filter shows.
    QStringList captions;
    for (const NameFilter& f : request.filters) captions << f.caption + QStringLiteral(" (*)");
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(captions);
    auto* proxy = new FilterProxy(request.filters, &dialog);
    dialog.setProxyModel(proxy);
    // The filter box of Qt's dialog (named so since Qt 4) lists the filters in their order;
    // QFileDialog::filterSelected is not raised by every Qt for a change of it.
    if (auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
      QObject::connect(types, &QComboBox::currentIndexChanged, proxy, [proxy](int index) {
        proxy->Select(static_cast<size_t>(std::max(0, index)));
      });
  }
  if (!request.initDir.isEmpty()) dialog.setDirectory(request.initDir);
  // The preset decides the folder and the name only when it is one existing file: after a
  // pick of several files it is "folder name1 name2", which is no name to show.
  if (!request.fileName.isEmpty() && QFileInfo(request.fileName).isFile())
    dialog.selectFile(request.fileName);
}

std::optional<QStringList> QtFileDialogs::Show(const FileDialogRequest& request) {
  QFileDialog dialog(owner_);
  SetUpDialog(dialog, request);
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
  request.filters = NameFilters(Filter);
  request.initDir = InitDir;
  request.fileName = FileName;
  request.multiple = (Flags & OFN_ALLOWMULTISELECT) != 0;
  request.mustExist = (Flags & OFN_FILEMUSTEXIST) != 0;
  request.confirmOverwrite = (Flags & OFN_OVERWRITEPROMPT) != 0;
  const std::optional<QStringList> files = dialogs_.Show(request);
  if (!files) return false;
  pickedPaths = *files;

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

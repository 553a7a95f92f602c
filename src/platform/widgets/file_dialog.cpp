// SPDX-License-Identifier: MIT
#include "platform/widgets/file_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelection>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QTreeView>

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

// The names typed into the dialog's field, as Qt's dialog reads them: one name, or several each
// in double quotes.
QStringList TypedNames(const QString& text) {
  if (!text.contains(u'"')) return text.isEmpty() ? QStringList() : QStringList{text};
  QStringList names;
  const QStringList tokens = text.split(u'"');
  for (qsizetype i = 1; i < tokens.size(); i += 2)
    if (!tokens[i].isEmpty()) names << tokens[i];
  return names;
}

// Qt's dialog (6.4) keeps the view's selection in step with the names typed into its field, and
// its answer is the selection whenever one is made, the typed names only when none is. Through a
// proxy model it compares the view's indexes with its model's, which never match, and toggles
// off what it had selected at each key: names typed in full are dropped from the answer. The
// selection is set again after it has done so: exactly the typed names, when the view shows
// each of them; none otherwise, so that the typed names are the answer (which the dialog checks
// as it checks any typed name).
void SelectTheTypedNames(QFileDialog& dialog, QSortFilterProxyModel* proxy) {
  auto* field =
      dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));  // named so since Qt 4
  auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
  if (!field || !view) return;
  QObject::connect(field, &QLineEdit::textChanged, proxy, [&dialog, proxy, field, view] {
    // A selection made in the view writes the field: that one stands.
    if (!field->hasFocus() || !view->selectionModel()) return;
    const auto* model = qobject_cast<const QFileSystemModel*>(proxy->sourceModel());
    if (!model) return;
    QItemSelection typed;
    for (const QString& name : TypedNames(field->text())) {
      const QModelIndex shown =
          proxy->mapFromSource(model->index(dialog.directory().absoluteFilePath(name)));
      if (!shown.isValid()) {
        typed.clear();
        break;
      }
      typed.select(shown, shown);
    }
    view->selectionModel()->select(typed,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  });
}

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
    SelectTheTypedNames(dialog, proxy);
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

// Qt's dialog opens at a size that cuts its Size and Date columns ("512…tes"), and its columns
// keep their widths whatever they list: they are fitted each time a folder has been listed.
void ShowColumnsWhole(QFileDialog& dialog, bool grow) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));  // named so since Qt 4
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (!view || !model) return;
  const auto fit = [&dialog, view, grow] {
    QHeaderView* header = view->header();
    const QAbstractItemView* items = view;  // QTreeView hides the measure of a column
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
      if (header->isSectionHidden(column)) continue;
      const int wanted =
          std::max(items->sizeHintForColumn(column), header->sectionSizeHint(column));
      if (header->sectionSize(column) < wanted) header->resizeSection(column, wanted);
      total += header->sectionSize(column);
    }
    const int missing = total - view->viewport()->width();
    if (!grow || missing <= 0) return;
    const QScreen* screen = dialog.screen();
    const int room = screen ? screen->availableGeometry().width() : dialog.width() + missing;
    dialog.resize(std::min(dialog.width() + missing, room), dialog.height());
  };
  // After the view has taken the listed rows in.
  QObject::connect(model, &QFileSystemModel::directoryLoaded, view,
                   [view, fit] { QMetaObject::invokeMethod(view, fit, Qt::QueuedConnection); });
}

std::optional<QStringList> QtFileDialogs::Show(const FileDialogRequest& request) {
  QFileDialog dialog(owner_);
  SetUpDialog(dialog, request);
  // The size the user gave a dialog before wins over the one its columns would want.
  ShowColumnsWhole(dialog, !size_.isValid());
  if (size_.isValid()) dialog.resize(size_);
  const int answer = dialog.exec();
  size_ = dialog.size();
  if (answer != QDialog::Accepted) return std::nullopt;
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

// SPDX-License-Identifier: MIT
// The file dialog control's answers, with a recorder in place of the modal dialog.
#include "platform/widgets/file_dialog.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/recorded_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lanvik::platform {
namespace {

// Qt's file dialog keeps its state (folders, history) among the user's settings when it goes:
// these tests keep it in Qt's folders for tests instead, never in the user's own.
class QtTestFolders : public ::testing::Environment {
 public:
  void SetUp() override { QStandardPaths::setTestModeEnabled(true); }
  void TearDown() override { QStandardPaths::setTestModeEnabled(false); }
};
[[maybe_unused]] ::testing::Environment* const kQtTestFolders =
    ::testing::AddGlobalTestEnvironment(new QtTestFolders);

QString S(const char* s) {
  return QString::fromUtf8(s);
}

struct AnswerCase {
  const char* name;
  long flags;
  QStringList picked;
  QString answer;
};

LANVIK_CASE_PRINTS_ITS_NAME(AnswerCase)

const QChar kNul(u'\0');

const AnswerCase kAnswers[] = {
    {"OneFileIsItsPath",
     OFN_EXPLORER | OFN_ALLOWMULTISELECT,
     {S("/home/u/a b.txt")},
     S("/home/u/a b.txt")},
    {"SeveralWithExplorerAreNulSeparated",
     0x81A05,
     {S("/d/a"), S("/d/b c"), S("/d/e")},
     S("/d") + kNul + S("a") + kNul + S("b c") + kNul + S("e")},
    {"SeveralWithoutExplorerAreBlankSeparated",
     OFN_NOLONGNAMES | OFN_ALLOWMULTISELECT,
     {S("/d/a"), S("/d/b")},
     S("/d a b")},
    {"SeveralInTheRoot", 0x81A05, {S("/a"), S("/b")}, S("/") + kNul + S("a") + kNul + S("b")},
};

class Answer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answer, TakesTheFormTheCallersRelyOn) {
  test::RecordedDialogs dialogs;
  dialogs.answers = {GetParam().picked};
  CommonDialog dialog(dialogs);
  dialog.Flags = GetParam().flags;
  EXPECT_TRUE(dialog.ShowOpen());
  EXPECT_EQ(dialog.FileName, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Table, Answer, ::testing::ValuesIn(kAnswers), lanvik::test::CaseName{});

TEST(CommonDialogControl, PropertiesReachTheDialogAndKeepTheirValues) {
  test::RecordedDialogs dialogs;
  dialogs.answers = {QStringList{S("/x/y.exe")}};
  CommonDialog dialog(dialogs);
  dialog.Flags = 0x81A05;
  dialog.Filter = S("実行ファイル(*.exe;*.com)|*.exe;*.com|すべてのファイル(*.*)|*.*");
  dialog.InitDir = S("/x/");
  dialog.FileName = S("/x/old.exe");
  ASSERT_TRUE(dialog.ShowOpen());
  EXPECT_FALSE(dialog.ShowSave());
  ASSERT_EQ(dialogs.requests.size(), 2u);
  const FileDialogRequest& first = dialogs.requests[0];
  EXPECT_EQ(first.kind, FileDialogRequest::Kind::Open);
  EXPECT_EQ(first.filters,
            (std::vector<NameFilter>{{S("実行ファイル(*.exe;*.com)"), {S("*.exe"), S("*.com")}},
                                     {S("すべてのファイル(*.*)"), {S("*.*")}}}));
  EXPECT_EQ(first.initDir, S("/x/"));
  EXPECT_EQ(first.fileName, S("/x/old.exe"));
  EXPECT_TRUE(first.multiple);
  EXPECT_TRUE(first.mustExist);
  const FileDialogRequest& second = dialogs.requests[1];
  EXPECT_EQ(second.kind, FileDialogRequest::Kind::Save);
  EXPECT_EQ(second.fileName, S("/x/y.exe")) << "the last answer is the next preset";
  EXPECT_EQ(second.initDir, S("/x/"));
  EXPECT_EQ(dialog.FileName, S("/x/y.exe")) << "a cancel keeps the value it had";
}

TEST(CommonDialogControl, FlagsZeroIsOneFileThatNeedNotExist) {
  test::RecordedDialogs dialogs;
  CommonDialog dialog(dialogs);
  EXPECT_FALSE(dialog.ShowOpen());
  EXPECT_FALSE(dialogs.requests.at(0).multiple);
  EXPECT_FALSE(dialogs.requests.at(0).mustExist);
  EXPECT_TRUE(dialogs.requests.at(0).filters.empty());
  EXPECT_FALSE(dialogs.requests.at(0).confirmOverwrite) << "flags 0 ask no overwrite question";
}

// A folder as a Linux user has it: programs without an extension, files without a dot, a
// Windows program, a folder.
class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"ls", "python3", "run.sh"}) Make(name, 0755);
    for (const char* name : {"Makefile", "notes.txt", "SETUP.EXE"}) Make(name, 0644);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
  }
  void Make(const char* name, QFile::Permissions::Int mode) {
    const QString path = dir.filePath(S(name));
    test::WriteBytes(path, "x\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
  }
  // The names a filter shows, sorted.
  QStringList Shown(const NameFilter& filter) const {
    QStringList names;
    for (const QFileInfo& f :
         QDir(dir.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
      if (Shows(filter, f)) names << f.fileName();
    names.sort();
    return names;
  }
  QTemporaryDir dir;
};

struct ShownCase {
  const char* name;
  const char* filter;  // the program's own filter text
  QStringList shown;
};

LANVIK_CASE_PRINTS_ITS_NAME(ShownCase)

const ShownCase kShown[] = {
    {"AllFilesIsEveryName",
     "すべてのファイル(*.*)|*.*",
     {S("Makefile"), S("SETUP.EXE"), S("ls"), S("notes.txt"), S("python3"), S("run.sh"), S("sub")}},
    {"ProgramsAreWhatTheUserMayRunAndWindowsPrograms",
     "実行ファイル(*.exe;*.com;*.bat;*.pif)|*.exe;*.com;*.bat;*.pif",
     {S("SETUP.EXE"), S("ls"), S("python3"), S("run.sh"), S("sub")}},
    {"TheEditorsProgramsToo",
     "実行ファイル(*.exe;*.com)|*.exe;*.com",
     {S("SETUP.EXE"), S("ls"), S("python3"), S("run.sh"), S("sub")}},
    {"OtherPatternsAreNamesOnly", "テキスト(*.txt)|*.txt", {S("notes.txt"), S("sub")}},
};

class FilterShows : public Folder, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(FilterShows, WhatTheUserMeansByIt) {
  EXPECT_EQ(Shown(NameFilters(S(GetParam().filter)).at(0)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Table, FilterShows, ::testing::ValuesIn(kShown), lanvik::test::CaseName{});

// Qt's dialog itself, set up as a showing sets it up: the captions as they are, the view
// filtered by the selected filter, no overwrite question, and a preset that is no file ignored.
class RealDialog : public Folder {
 protected:
  // The names the dialog's view lists in the folder, sorted.
  QStringList Listed(QFileDialog& dialog) {
    auto* proxy = dialog.proxyModel();
    auto* model = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    const QModelIndex folder = model->index(dir.path());
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(folder) == 7; }, 5000));
    const QModelIndex shown = proxy->mapFromSource(folder);
    QStringList names;
    for (int i = 0; i < proxy->rowCount(shown); ++i)
      names << proxy->index(i, 0, shown).data().toString();
    names.sort();
    return names;
  }
  FileDialogRequest Request(const char* filter) const {
    FileDialogRequest r;
    r.filters = NameFilters(S(filter));
    r.initDir = dir.path();
    return r;
  }
};

TEST_F(RealDialog, ShowsTheCaptionsAndFiltersTheView) {
  QFileDialog dialog;
  SetUpDialog(dialog, Request("実行ファイル(*.exe;*.com)|*.exe;*.com|すべてのファイル(*.*)|*.*"));
  auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(types->itemText(0), S("実行ファイル(*.exe;*.com)"));
  EXPECT_EQ(types->itemText(1), S("すべてのファイル(*.*)"));
  EXPECT_EQ(Listed(dialog),
            (QStringList{S("SETUP.EXE"), S("ls"), S("python3"), S("run.sh"), S("sub")}));
  types->setCurrentIndex(1);
  emit types->activated(1);  // as the user's choice
  EXPECT_EQ(Listed(dialog).size(), 7);
}

TEST_F(RealDialog, SaveWithFlagsZeroAsksNoOverwriteQuestion) {
  FileDialogRequest r = Request("すべてのファイル(*.*)|*.*");
  r.kind = FileDialogRequest::Kind::Save;
  QFileDialog dialog;
  SetUpDialog(dialog, r);
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
}

// Works the dialog that QtFileDialogs shows, once it is open, then cancels it.
void WhileOpen(std::function<void(QFileDialog&)> look) {
  QTimer::singleShot(0, [look = std::move(look)] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "no file dialog open";
    look(*dialog);
    dialog->reject();
  });
}

// The columns of the folder's listing, each as wide as the widest of its texts and its caption,
// and all of them inside the view: "512 bytes" or a date is never cut to "512…tes".
void ExpectEveryColumnWhole(QFileDialog& dialog, const QString& folder) {
  auto* model =
      qobject_cast<QFileSystemModel*>(dialog.proxyModel() ? dialog.proxyModel()->sourceModel()
                                                          : dialog.findChild<QFileSystemModel*>());
  ASSERT_NE(model, nullptr);
  const QModelIndex listed = model->index(folder);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model->rowCount(listed) == 7; }, 5000));
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 5000));
  QHeaderView* header = view->header();
  const QAbstractItemView* items = view;  // QTreeView hides the measure of a column
  const auto wanted = [&](int column) {
    return std::max(items->sizeHintForColumn(column), header->sectionSizeHint(column));
  };
  const auto whole = [&] {
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
      if (header->isSectionHidden(column)) continue;
      if (header->sectionSize(column) < wanted(column)) return false;
      total += header->sectionSize(column);
    }
    return total <= view->viewport()->width();
  };
  if (QTest::qWaitFor(whole, 5000)) return;
  int total = 0;
  for (int column = 0; column < header->count(); ++column) {
    if (header->isSectionHidden(column)) continue;
    EXPECT_GE(header->sectionSize(column), wanted(column))
        << "column " << column << " ("
        << header->model()->headerData(column, Qt::Horizontal).toString().toStdString()
        << ") is cut";
    total += header->sectionSize(column);
  }
  EXPECT_LE(total, view->viewport()->width()) << "the last columns are out of sight";
}

// Qt's dialog shown modally, as the program shows it. (Not run under the headless Weston: the
// focused name field reaches for a keyboard its seat lacks.)
class ShownDialog : public RealDialog {};

TEST_F(ShownDialog, OpensShowingEveryColumnWholeAndKeepsTheUsersSize) {
  test::WriteBytes(dir.filePath(QStringLiteral("notes.txt")), QByteArray(512, 'x'));
  QtFileDialogs dialogs;
  FileDialogRequest r = Request("すべてのファイル(*.*)|*.*");
  QSize given;
  WhileOpen([&](QFileDialog& dialog) {
    ExpectEveryColumnWhole(dialog, dir.path());
    given = dialog.size() + QSize(137, 61);
    dialog.resize(given);  // as the user makes it larger
  });
  EXPECT_FALSE(dialogs.Show(r));
  WhileOpen([&](QFileDialog& dialog) {
    EXPECT_EQ(dialog.size(), given) << "the size the user gave it is kept for the session";
    ExpectEveryColumnWhole(dialog, dir.path());
  });
  r.kind = FileDialogRequest::Kind::Save;
  EXPECT_FALSE(dialogs.Show(r));
}

struct PresetCase {
  const char* name;
  const char* preset;  // "%D" is the folder of files; the dialog's initial folder is "sub"
  const char* folder;
  const char* field;
};

LANVIK_CASE_PRINTS_ITS_NAME(PresetCase)

const PresetCase kPresets[] = {
    {"OneExistingFileChoosesTheFolderAndTheName", "%D/notes.txt", "%D", "notes.txt"},
    {"SeveralFilesAreNeitherShownNorFollowed", "%D notes.txt Makefile", "%D/sub", ""},
    {"AFileNotThereIsIgnored", "%D/gone.txt", "%D/sub", ""},
};

class Preset : public RealDialog, public ::testing::WithParamInterface<PresetCase> {};

TEST_P(Preset, DecidesOnlyWhenItIsOneExistingFile) {
  const auto filled = [&](const char* s) { return S(s).replace(S("%D"), dir.path()); };
  FileDialogRequest r = Request("すべてのファイル(*.*)|*.*");
  r.initDir = dir.filePath(QStringLiteral("sub"));
  r.fileName = filled(GetParam().preset);
  QFileDialog dialog;
  SetUpDialog(dialog, r);
  EXPECT_EQ(dialog.directory().absolutePath(), filled(GetParam().folder));
  auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), S(GetParam().field));
}

INSTANTIATE_TEST_SUITE_P(Table, Preset, ::testing::ValuesIn(kPresets), lanvik::test::CaseName{});

// Names typed into the shown dialog, in quotes for several, and Enter: every one is in the
// answer, with the filters in place (the view filtered through a proxy model), in every kind
// of dialog the program shows.
struct TypedCase {
  const char* name;
  const char* filter;
  bool multiple;
  const char* typed;
  const char* answer;  // the names, separated by "|"
};

LANVIK_CASE_PRINTS_ITS_NAME(TypedCase)

const char kAllFiles[] = "すべてのファイル(*.*)|*.*";
const char kPrograms[] = "実行ファイル(*.exe;*.com)|*.exe;*.com|すべてのファイル(*.*)|*.*";
const TypedCase kTyped[] = {
    {"ThreeWithAQuote", kAllFiles, true, R"("other.txt" "plain.txt" "it's.txt")",
     "other.txt|plain.txt|it's.txt"},
    {"ABlankInTheFirst", kAllFiles, true, R"("a b.txt" "plain.txt" "other.txt")",
     "a b.txt|plain.txt|other.txt"},
    {"TwoTheOtherWay", kAllFiles, true, R"("plain.txt" "other.txt")", "plain.txt|other.txt"},
    {"OneWithoutQuotes", kAllFiles, true, "it's.txt", "it's.txt"},
    {"OneOfOneWithABlank", kAllFiles, false, "a b.txt", "a b.txt"},
    {"ProgramsFilter", kPrograms, true, R"("run.sh" "ls")", "run.sh|ls"},
    // A name the filter hides is still the user's.
    {"OneTheFilterHides", kPrograms, true, R"("run.sh" "notes.txt")", "run.sh|notes.txt"},
};

class TypedNames : public RealDialog, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedNames, ReachTheAnswerWhole) {
  const TypedCase& c = GetParam();
  for (const char* name : {"other.txt", "plain.txt", "it's.txt", "a b.txt"}) Make(name, 0644);
  FileDialogRequest r = Request(c.filter);
  r.multiple = c.multiple;
  r.mustExist = true;
  QtFileDialogs dialogs;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr) << "no file dialog open";
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(field && view);
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 4; }, 5000));
    field->setFocus();
    QTest::keyClicks(field, S(c.typed));  // one key at a time, as the user types
    QTest::keyClick(field, Qt::Key_Return);
    if (dialog->isVisible()) dialog->reject();
  });
  const std::optional<QStringList> answer = dialogs.Show(r);
  ASSERT_TRUE(answer) << "the dialog did not take the names";
  QStringList wanted;
  for (const QString& name : S(c.answer).split(u'|')) wanted << dir.filePath(name);
  QStringList got = *answer;
  got.sort();
  wanted.sort();
  EXPECT_EQ(got.join(u'|').toStdString(), wanted.join(u'|').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Table, TypedNames, ::testing::ValuesIn(kTyped), lanvik::test::CaseName{});

}  // namespace
}  // namespace lanvik::platform

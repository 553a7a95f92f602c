// The file dialog control's answers, with a recorder in place of the modal dialog.
#include "platform/file_dialog.h"
#include "support/files.h"

#include <gtest/gtest.h>

namespace lanvik::platform {
namespace {

class RecordedDialogs : public FileDialogs {
 public:
  std::optional<QStringList> Show(const FileDialogRequest& request) override {
    requests.push_back(request);
    return answer;
  }
  std::optional<QStringList> answer;
  std::vector<FileDialogRequest> requests;
};

QString S(const char* s) {
  return QString::fromUtf8(s);
}

struct AnswerCase {
  const char* name;
  long flags;
  QStringList picked;
  QString answer;
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
  *os << c.name;
}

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
  RecordedDialogs dialogs;
  dialogs.answer = GetParam().picked;
  CommonDialog dialog(dialogs);
  dialog.Flags = GetParam().flags;
  EXPECT_TRUE(dialog.ShowOpen());
  EXPECT_EQ(dialog.FileName, GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(Table, Answer, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommonDialogControl, PropertiesReachTheDialogAndKeepTheirValues) {
  RecordedDialogs dialogs;
  dialogs.answer = QStringList{S("/x/y.exe")};
  CommonDialog dialog(dialogs);
  dialog.Flags = 0x81A05;
  dialog.Filter = S("実行ファイル(*.exe;*.com)|*.exe;*.com|すべてのファイル(*.*)|*.*");
  dialog.InitDir = S("/x/");
  dialog.FileName = S("/x/old.exe");
  ASSERT_TRUE(dialog.ShowOpen());
  dialogs.answer = std::nullopt;
  EXPECT_FALSE(dialog.ShowSave());
  ASSERT_EQ(dialogs.requests.size(), 2u);
  const FileDialogRequest& first = dialogs.requests[0];
  EXPECT_EQ(first.kind, FileDialogRequest::Kind::Open);
  EXPECT_EQ(first.nameFilters, (QStringList{S("実行ファイル(*.exe;*.com) (*.exe *.com)"),
                                            S("すべてのファイル(*.*) (*.*)")}));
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
  RecordedDialogs dialogs;
  CommonDialog dialog(dialogs);
  EXPECT_FALSE(dialog.ShowOpen());
  EXPECT_FALSE(dialogs.requests.at(0).multiple);
  EXPECT_FALSE(dialogs.requests.at(0).mustExist);
  EXPECT_TRUE(dialogs.requests.at(0).nameFilters.isEmpty());
}

}  // namespace
}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
// What becomes of a write of the settings file that fails, and of a stored list, when the file
// is not as the window left it: another process holding the lock, a hand-edited list.
#include "settings/settings.h"
#include "settings/stored_list.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/printers.h"
#include "support/recording_ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace lanvik::settings {
namespace {

using platform::ProfileWrite;
using platform::WriteFailure;
using platform::WriteStep;
using test::ReadBytes;
using test::WriteBytes;

// A list of the window, as the drop-down list and the option combo are one.
class Entries : public platform::ListControl {
 public:
  explicit Entries(QStringList items = {}) : items(std::move(items)) {}
  int ListCount() const override { return static_cast<int>(items.size()); }
  QString List(int index) const override { return items.value(index); }
  void InsertItem(const QString& item, int index) override { items.insert(index, item); }
  void RemoveItem(int index) override { items.removeAt(index); }
  void SetListIndex(int) override {}
  QStringList items;
};

const QString kCannotWrite = QStringLiteral("設定ファイルに書き込めません: ");
const QString kLocked =
    QStringLiteral("ほかのプログラムが設定ファイルを使っていて、1 秒待っても空きませんでした");
const QString kKept = QStringLiteral("変更は覚えておき、次に書き込めたときに保存します");

class Failures : public ::testing::Test {
 protected:
  // The list keys the section holds, in key order, each as "key=value".
  QStringList ListKeys(const QString& section) const {
    QStringList keys;
    for (int i = 0; i < 100; ++i) {
      const QString value = plain.Read(section, ListKey(i), u"\x01");
      if (value != u"\x01") keys << ListKey(i) + u'=' + value;
    }
    return keys;
  }

  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  test::RecordingUi ui;
  WriteFailures failures{ui};
  Settings settings{path, &failures};
  Settings plain{path};
};

// Another process holds the lock (a second Lanvik, stopped): each write fails, and what it
// wrote stays pending. The failure is told once, with why; the same failure again is not. When
// the holder lets go, the next write stores everything pending with it; a failure after that
// is told again.
TEST_F(Failures, AWriteThatFailedIsKeptAndStoredWithTheNextOne) {
  const QByteArray before = "[E]\nSTDOUT=\"0\"\n";
  WriteBytes(path, before);
  {
    test::LockHolder holder(dir.path());
    ASSERT_TRUE(holder.holding());
    const WriteOutcome first = settings.WriteQuoted(u"E", u"STDOUT", u"1");
    EXPECT_EQ(first, ProfileWrite::Failed);
    EXPECT_EQ(first.failure, (WriteFailure{WriteStep::Lock, EWOULDBLOCK}));
    EXPECT_EQ(settings.WriteQuoted(u"E", u"STDERR", u"1"), ProfileWrite::Failed);
    EXPECT_EQ(ui.messages, std::vector{kCannotWrite + path + u'\n' + kLocked + u'\n' + kKept});
    EXPECT_TRUE(failures.Unsaved());
    EXPECT_EQ(ReadBytes(path), before);
  }
  EXPECT_EQ(settings.WriteQuoted(u"E", u"VIEW", u"0"), ProfileWrite::Written);
  EXPECT_FALSE(failures.Unsaved());
  EXPECT_EQ(ReadBytes(path), "[E]\nSTDOUT=\"1\"\nSTDERR=\"1\"\nVIEW=\"0\"\n");
  test::LockHolder holder(dir.path());
  ASSERT_TRUE(holder.holding());
  EXPECT_EQ(settings.WriteQuoted(u"E", u"VIEW", u"1"), ProfileWrite::Failed);
  EXPECT_EQ(ui.messages.size(), 2u) << "a failure after a stored write is told again";
}

// A failure of another kind is told although nothing was stored since the last one; when the
// file can be written again, everything pending is stored.
TEST_F(Failures, AFailureOfAnotherKindIsToldToo) {
  WriteBytes(path, "[E]\n");
  {
    test::LockHolder holder(dir.path());
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(settings.WriteQuoted(u"E", u"DOS", u"1"), ProfileWrite::Failed);
  }
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QDir().mkdir(path));  // a folder in the file's place: it cannot be read
  const WriteOutcome outcome = settings.WriteQuoted(u"E", u"VIEW", u"1");
  EXPECT_EQ(outcome.failure, (WriteFailure{WriteStep::Read, 0}));
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1],
            kCannotWrite + path +
                QStringLiteral("\n今のファイルを読み込めないので、上書きしません\n") + kKept);
  ASSERT_TRUE(QDir().rmdir(path));
  EXPECT_EQ(settings.WriteQuoted(u"E", u"STDOUT", u"1"), ProfileWrite::Written);
  EXPECT_EQ(ReadBytes(path), "[E]\nDOS=\"1\"\nVIEW=\"1\"\nSTDOUT=\"1\"\n");
}

// The program's end says what is still unsaved, with why.
TEST_F(Failures, WhatIsStillUnsavedAtTheEndIsTold) {
  WriteBytes(path, "[E]\n");
  test::LockHolder holder(dir.path());
  ASSERT_TRUE(holder.holding());
  EXPECT_EQ(settings.WriteBareAll(
                {{QStringLiteral("COMMON"), QStringLiteral("TOP"), QStringLiteral("5")}},
                Settings::Tell::No),
            ProfileWrite::Failed);
  EXPECT_TRUE(ui.messages.empty()) << "Tell::No keeps it without a word";
  failures.TellUnsavedAtEnd(path);
  EXPECT_EQ(ui.messages,
            std::vector{QStringLiteral("保存できなかった変更があります。終了すると失われます: ") +
                        path + u'\n' + kLocked});
  EXPECT_EQ(ReadBytes(path), "[E]\n");
}

// A list whose store failed counts as not stored: the window learns nothing from it (another
// window's entry does not join it), and the list as it was shown is stored, merged with the
// file anew, by the next write that succeeds.
TEST_F(Failures, AListWhoseStoreFailedIsNotLearntAndIsStoredLater) {
  WriteBytes(path, "[COMMON]\nTOP=0\n00=\"a\"\n");
  StoredList stored = StoredList::Executables();
  Entries list(stored.Load(plain, QStringLiteral("COMMON")));
  WriteBytes(path, "[COMMON]\nTOP=0\n00=\"a\"\n01=\"other\"\n");  // another window added one
  list.InsertItem(QStringLiteral("b"), 0);
  {
    test::LockHolder holder(dir.path());
    ASSERT_TRUE(holder.holding());
    const WriteOutcome outcome = StoreLists(settings, {{stored, QStringLiteral("COMMON"), list}});
    EXPECT_EQ(outcome, ProfileWrite::Failed);
    EXPECT_EQ(outcome.failure.step, WriteStep::Lock);
  }
  EXPECT_EQ(list.items, (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
  list.InsertItem(QStringLiteral("later"), 0);  // not stored: the pending store was made before
  EXPECT_EQ(settings.WriteQuoted(u"E", u"DOS", u"0"), ProfileWrite::Written);
  EXPECT_EQ(
      ListKeys(QStringLiteral("COMMON")),
      (QStringList{QStringLiteral("00=b"), QStringLiteral("01=a"), QStringLiteral("02=other")}));
}

struct ListCase {
  const char* name;
  QByteArray file;   // the section, as a hand-edit left it
  bool executables;  // the executable list of COMMON, else an option history
  // What the window does to its list before it is stored.
  void (*change)(QStringList& list);
  const char16_t* keys;  // the list keys the section holds afterwards, "|" between them
};
LANVIK_CASE_PRINTS_ITS_NAME(ListCase)

const ListCase kLists[] = {
    {"GapsCloseUpWhenOneIsForgotten", "[COMMON]\nTOP=0\n00=\"a\"\n02=\"b\"\n05=\"c\"\n07=\"d\"\n",
     true, [](QStringList& l) { l.removeAll(QStringLiteral("c")); }, u"00=a|01=b|02=d"},
    {"EmptyAndCommonEntriesBetweenOthersGo",
     "[COMMON]\nTOP=0\n00=\"a\"\n01=\"\"\n02=\"common\"\n03=\"b\"\n", true, [](QStringList&) {},
     u"00=a|01=b"},
    {"AnEntryOneLineCannotHoldIsLeftOut", "[COMMON]\nTOP=0\n00=\"a\"\n01=\"b\"\n", true,
     [](QStringList& l) {
       l.prepend(QStringLiteral("x\ny"));
       l.insert(2, QString::fromUtf16(u"p\0q", 3));
     },
     u"00=a|01=b"},
    {"AKeyPastTheStoredPositionsGoesWhenTheListEndsBefore", "[COMMON]\nTOP=0\n00=\"a\"\n99=\"z\"\n",
     true, [](QStringList&) {}, u"00=a|01=z"},
    {"AnOptionHistoryWithGapsAndALineBreak", "[E]\nDOS=\"0\"\n00=\"-a\"\n03=\"-b\"\n20=\"-c\"\n",
     false, [](QStringList& l) { l.prepend(QStringLiteral("one\r\ntwo")); }, u"00=-a|01=-b|02=-c"},
};

class StoredLists : public Failures, public ::testing::WithParamInterface<ListCase> {};

// Whenever a list is stored, the file holds exactly the window's list at 00 onwards, and no
// list key past its end: the next start shows the list the window showed.
TEST_P(StoredLists, HoldExactlyTheWindowsList) {
  const ListCase& c = GetParam();
  WriteBytes(path, c.file);
  const QString section = c.executables ? QStringLiteral("COMMON") : QStringLiteral("E");
  StoredList stored = c.executables ? StoredList::Executables() : StoredList::Options();
  Entries list(stored.Load(plain, section));
  c.change(list.items);
  EXPECT_TRUE(StoreLists(settings, {{stored, section, list}}).stored());
  EXPECT_EQ(ListKeys(section).join(u'|'), QString::fromUtf16(c.keys));
  EXPECT_TRUE(ui.messages.empty());
  if (c.executables) EXPECT_EQ(plain.Read(u"COMMON", u"TOP", u""), u"0") << "other keys stay";
}

INSTANTIATE_TEST_SUITE_P(Table, StoredLists, ::testing::ValuesIn(kLists), test::CaseName{});

struct WhyCase {
  const char* name;
  WriteFailure why;
  const char16_t* words;
};
LANVIK_CASE_PRINTS_ITS_NAME(WhyCase)

const WhyCase kWhys[] = {
    {"Locked",
     {WriteStep::Lock, EWOULDBLOCK},
     u"ほかのプログラムが設定ファイルを使っていて、1 秒待っても空きませんでした"},
    {"DiskFull", {WriteStep::Write, ENOSPC}, u"ディスクの空きがありません"},
    {"ReadOnlyDisk", {WriteStep::Create, EROFS}, u"読み取り専用のディスクです"},
    {"NoPermission", {WriteStep::Owner, EPERM}, u"書き込む権限がありません"},
    {"FlushFailed", {WriteStep::Flush, EIO}, u"ディスクの読み書きに失敗しました"},
    {"AnythingElseNamesTheStep",
     {WriteStep::Rename, EXDEV},
     u"ファイルの置き換えに失敗しました（エラー番号 18）"},
};

class Why : public ::testing::TestWithParam<WhyCase> {};

TEST_P(Why, IsToldInTheUsersWords) {
  EXPECT_EQ(WhyNotWritten(GetParam().why), QString::fromUtf16(GetParam().words));
}

INSTANTIATE_TEST_SUITE_P(Table, Why, ::testing::ValuesIn(kWhys), test::CaseName{});

}  // namespace
}  // namespace lanvik::settings

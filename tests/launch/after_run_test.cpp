// SPDX-License-Identifier: MIT
// Result viewing with real files and a recording editor script; the history update on plain
// lists and a real settings file.
#include "launch/after_run.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/recording_os.h"
#include "support/recording_ui.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace lanvik::launch {
namespace {

using platform::BoxState;
using test::ReadBytes;
using test::RecordingOs;
using test::WriteBytes;

// Runs ViewResults on real result files in a temporary folder, with a shell script as the
// configured editor. A test writes the files it needs at the paths in run, calls See, then checks
// three traces: the launches recorded in os, the messages recorded in ui, and the script's own
// log. The log shows what reached the editor process after splitting and quoting, which the
// recorded launch alone cannot show.
class View : public ::testing::Test {
 protected:
  View() {
    // The editor writes each argument it got on a line of its own, after their number.
    editor = test::WriteScript(dir.path(), QStringLiteral("editor.sh"),
                               "{ echo \"$#\"; printf '%s\\n' \"$@\"; } >> \"$0.log\"\n");
    // ViewResults takes the editor from this key, so a test that needs another editor writes the
    // key again before it calls See.
    settings.WriteQuoted(settings::kCommon, settings::key::kEditor, editor);
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
  // View counts as enabled as soon as one of the two output boxes is Checked, so Request(Unset,
  // Set) has it enabled and Request(Unset, Unset) has not. A test of a greyed-out View box must
  // clear viewEnabled itself.
  RunRequest Request(BoxState std, BoxState err, BoxState view = BoxState::Checked) const {
    RunRequest r;
    r.execText = QStringLiteral("x");
    r.stdOut = std;
    r.stdErr = err;
    r.view = view;
    r.viewEnabled = std == BoxState::Checked || err == BoxState::Checked;
    return r;
  }
  void See(const RunRequest& request) {
    RunServices services{settings, os, ui, dir.path()};
    ViewResults(request, run, services);
  }
  // The editor is not waited for: its record is awaited here, at most five seconds.
  QByteArray EditorLog(int lines) const {
    // One launch with one argument logs two lines, the count and the path, so callers pass the
    // number of lines they expect in total. If the wait runs out, the log is returned as it stands
    // and the caller's comparison fails instead of the test hanging.
    const QString log = editor + QStringLiteral(".log");
    for (int i = 0; i < 100 && ReadBytes(log).count('\n') < lines; ++i) QThread::msleep(50);
    return ReadBytes(log);
  }

  // Declared first because settings and run build their paths from it while they are initialized;
  // it is also destroyed last, after the members that use those paths.
  QTemporaryDir dir;
  settings::Settings settings{dir.filePath(QStringLiteral("LANVIK.INI"))};
  RecordingOs os;
  lanvik::test::RecordingUi ui;
  QString editor;
  // A run that was launched, with both result paths named but neither file created. A path left
  // unwritten by a test therefore stands for a result file that has gone.
  RunOutcome run = [&] {
    RunOutcome r;
    r.launched = true;
    r.historyOption = QStringLiteral(" ");
    r.outPath = dir.filePath(QStringLiteral("LVKTMP.TXT"));
    r.errPath = dir.filePath(QStringLiteral("LVKERR.TXT"));
    return r;
  }();
};

constexpr auto Set = BoxState::Checked;
constexpr auto Unset = BoxState::Unchecked;

TEST_F(View, BothFilesWithOutputOpenInTheEditorOutputFirst) {
  WriteBytes(run.outPath, "out\n");
  WriteBytes(run.errPath, "err\n");
  See(Request(Set, Set));
  // The order is checked on the recorded launches. The two editor processes run independently and
  // may append to the log in either order, so of the log only the line count is compared: two
  // launches of two lines make 4.
  ASSERT_EQ(os.launches.size(), 2u);
  EXPECT_EQ(os.launches[0].command, editor);
  EXPECT_EQ(os.launches[0].arguments, QStringList{run.outPath});
  EXPECT_EQ(os.launches[1].arguments, QStringList{run.errPath});
  EXPECT_EQ(os.launches[0].show, platform::ShowStyle::Normal);
  EXPECT_EQ(EditorLog(4).count('\n'), 4);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(View, EmptyErrorFileIsDeletedAndOnlyTheOutputShown) {
  WriteBytes(run.outPath, "out\n");
  WriteBytes(run.errPath, "");
  See(Request(Set, Set));
  EXPECT_FALSE(QFile::exists(run.errPath));
  EXPECT_TRUE(QFile::exists(run.outPath));
  EXPECT_EQ(EditorLog(2), "1\n" + run.outPath.toUtf8() + "\n");
  EXPECT_EQ(os.launches.size(), 1u);
}

// A result path that names something the run did not create as a file (a FIFO, a socket, a
// device such as /dev/null) is neither deleted nor shown.
TEST_F(View, WhatIsNotARegularFileIsLeftAlone) {
  const QByteArray out = QFile::encodeName(run.outPath), err = QFile::encodeName(run.errPath);
  ASSERT_EQ(::mkfifo(out.constData(), 0644), 0);
  // Making a device node needs root. Other users get a bound socket at the same path, which is no
  // regular file either, so the test holds for both.
  if (::geteuid() == 0) {
    ASSERT_EQ(::mknod(err.constData(), S_IFCHR | 0666, makedev(1, 3)), 0);  // as /dev/null
  } else {
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and one byte is held back, so the path stays terminated even if it
    // fills the field.
    std::strncpy(address.sun_path, err.constData(), sizeof address.sun_path - 1);
    // Binding creates the socket's entry in the folder, and closing the descriptor does not remove
    // it, so the entry is still there when See runs.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(sock);
  }
  See(Request(Set, Set));
  struct stat st {};
  // lstat looks at the entry itself, without opening it or following a link. Opening the FIFO to
  // read would block, as nothing writes to it.
  EXPECT_EQ(::lstat(out.constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(::lstat(err.constData(), &st), 0);
  EXPECT_FALSE(S_ISREG(st.st_mode));
  EXPECT_TRUE(os.launches.empty()) << "nothing shown";
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(View, WithoutViewNothingOpensAndEmptyFilesStay) {
  // Both files are empty because an empty file is what viewing deletes: finding them afterwards
  // shows that viewing did not touch them.
  WriteBytes(run.outPath, "");
  WriteBytes(run.errPath, "");
  See(Request(Set, Set, Unset));
  RunRequest disabled = Request(Set, Set);
  disabled.viewEnabled = false;  // checked but greyed out
  See(disabled);
  EXPECT_TRUE(os.launches.empty());
  EXPECT_TRUE(QFile::exists(run.outPath));
  EXPECT_TRUE(QFile::exists(run.errPath));
}

TEST_F(View, OnlyTheSetBoxesFilesAreHandled) {
  // Both files are equally empty, so the difference in outcome comes from the boxes alone: the
  // output file stays because its box is not set.
  WriteBytes(run.outPath, "");
  WriteBytes(run.errPath, "");
  See(Request(Unset, Set));
  EXPECT_TRUE(QFile::exists(run.outPath));
  EXPECT_FALSE(QFile::exists(run.errPath));
}

TEST_F(View, RemovedResultFileShowsTheMessageThenOpensTheEditorAnyway) {
  // The output file is deliberately not written. The message names the editor, not the missing
  // file, and the launch still gets the missing path; the empty error file is deleted as usual.
  WriteBytes(run.errPath, "");
  See(Request(Set, Set));
  EXPECT_EQ(ui.messages, std::vector{editor + QStringLiteral(" が見つかりません")});
  ASSERT_EQ(os.launches.size(), 1u);
  EXPECT_EQ(os.launches[0].arguments, QStringList{run.outPath});
  EXPECT_FALSE(QFile::exists(run.errPath));
}

TEST_F(View, EditorThatCannotStartShowsTheMessageOncePerFile) {
  // The setting holds a program and an argument, and the message quotes the whole setting, not
  // just the program's name.
  settings.WriteQuoted(settings::kCommon, settings::key::kEditor, u"no-such-editor-of-lanvik -x");
  WriteBytes(run.outPath, "out\n");
  WriteBytes(run.errPath, "err\n");
  See(Request(Set, Set));
  // Each names the result file, so that the output is not lost with the editor.
  const QString notFound =
      QStringLiteral("no-such-editor-of-lanvik -x が見つかりません\n結果のファイル: ");
  EXPECT_EQ(ui.messages, (std::vector{notFound + run.outPath, notFound + run.errPath}));
}

// An editor that ends at once with a failure (xdg-open on a desktop without a graphical editor:
// "x-terminal-emulator: not found") showed nothing: the user is told, with the file it was to
// show. An editor that ends well, or runs on, is not.
struct EditorEndCase {
  const char* name;
  const char* script;
  // The texts are compared whole within the message, so a signal has to be told by number and
  // name, and an exit by its status.
  const char* told;  // how it ended, as the message says; "" for no message
};

LANVIK_CASE_PRINTS_ITS_NAME(EditorEndCase)

const EditorEndCase kEditorEnds[] = {
    {"EndsWithAFailureStatus", "echo 'x-terminal-emulator: not found' >&2; exit 3\n",
     "終了コード 3"},
    {"EndsWithASignal", "kill -SEGV $$\n", "シグナル 11 (SIGSEGV)"},
    {"EndsWell", "exit 0\n", ""},
    {"RunsOn", "exec sleep 30\n", ""},
};

class EditorEnd : public View, public ::testing::WithParamInterface<EditorEndCase> {};

TEST_P(EditorEnd, IsToldWhenItShowedNothing) {
  const EditorEndCase& c = GetParam();
  const QString failing = test::WriteScript(dir.path(), QStringLiteral("viewer.sh"), c.script);
  settings.WriteQuoted(settings::kCommon, settings::key::kEditor, failing);
  WriteBytes(run.outPath, "out\n");
  WriteBytes(run.errPath, "err\n");
  // The messages are compared right after this call, with no further waiting, so an editor's early
  // end has to be noticed before ViewResults returns.
  See(Request(Set, Set));
  ASSERT_EQ(os.launches.size(), 2u);
  std::vector<QString> expected;
  // An empty text leaves the expected list empty. Otherwise one message is due for each file, the
  // output's before the error's, because both launches fail the same way.
  if (*c.told) {
    for (const QString& path : {run.outPath, run.errPath})
      expected.push_back(failing + QStringLiteral(" で結果を表示できませんでした（") +
                         QString::fromUtf8(c.told) + QStringLiteral("）\n結果のファイル: ") + path);
  }
  EXPECT_EQ(ui.messages, expected);
  EXPECT_TRUE(QFile::exists(run.outPath) && QFile::exists(run.errPath)) << "the output is kept";
  // The script that runs on replaces its shell by exec, so the sleep keeps the shell's process id
  // and this signal ends it. Without exec the sleep would outlive its killed shell.
  for (const pid_t pid : os.pids) ::kill(pid, SIGKILL);  // an editor that runs on
}

INSTANTIATE_TEST_SUITE_P(Table, EditorEnd, ::testing::ValuesIn(kEditorEnds),
                         lanvik::test::CaseName{});

TEST_F(View, ResultPathWithABlankReachesTheEditorAsOneArgument) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("My Tools")));
  // If the path were split at the blank, the log would begin with 2 and list the two halves on
  // separate lines.
  run.outPath = Path(QStringLiteral("My Tools/LVKTMP.TXT"));
  WriteBytes(run.outPath, "out\n");
  See(Request(Set, Unset));
  EXPECT_EQ(EditorLog(2), "1\n" + run.outPath.toUtf8() + "\n");
}

TEST_F(View, EditorThroughTheShellGetsThePathQuoted) {
  settings.WriteQuoted(settings::kCommon, settings::key::kEditor,
                       QStringLiteral("COMMAND.COM /C ") + editor + QStringLiteral(" -n"));
  // The name has both a blank and an apostrophe. Merely putting single quotes around it would not
  // do, since the apostrophe would end the quoted part early.
  run.outPath = Path(QStringLiteral("it's here.txt"));
  WriteBytes(run.outPath, "out\n");
  See(Request(Set, Unset));
  // Two arguments make three lines: the count, the editor's own -n, and the path in one piece
  // after it.
  EXPECT_EQ(EditorLog(3), "2\n-n\n" + run.outPath.toUtf8() + "\n");
}

// A list as the history update sees it; it notes the list mode at each selection.
class PlainList : public platform::ListControl {
 public:
  explicit PlainList(QStringList entries) : items(std::move(entries)) {}
  int ListCount() const override { return static_cast<int>(items.size()); }
  // An index outside the list gives an empty string, whereas InsertItem and RemoveItem need a
  // valid index.
  QString List(int index) const override { return items.value(index); }
  void InsertItem(const QString& item, int index) override {
    items.insert(index, item);
    ++changes;
  }
  void RemoveItem(int index) override {
    items.removeAt(index);
    ++changes;
  }
  void SetListIndex(int index) override { selected = index; }

  QStringList items;
  // Starts at -1 so that a test can tell a list that was not selected through SetListIndex from
  // one whose top entry was.
  int selected = -1;
  // Tests fill items directly, which is not counted, so the count holds just what UpdateHistory
  // did.
  int changes = 0;  // entries put in or taken out
};

QStringList Numbered(const QString& prefix, int n) {
  QStringList list;
  for (int i = 0; i < n; ++i) list << prefix + QString::number(i);
  return list;
}

// Runs UpdateHistory on two in-memory lists and a settings file that starts out absent. Tests fill
// the lists, call Update, then compare the lists with what was stored. The lists, the stored lists
// and the counters last for the whole test, so a second Update continues from the first.
class History : public ::testing::Test {
 protected:
  void Update(const QString& exec, const QString& historyOption) {
    RunRequest request;
    request.execText = exec;
    RunOutcome run;
    run.launched = true;
    run.historyOption = historyOption;
    // The executable list's selection is made through the callback, counted here, while the option
    // list is selected through SetListIndex.
    UpdateHistory(request, run,
                  {execs, storedExecs, options, storedOptions, [this] { ++quietSelections; }},
                  settings);
  }
  QString Read(const QString& section, int position) const {
    // The fallback is a text that the tests do not store, so an absent key cannot pass for a
    // stored entry.
    return settings.Read(section, settings::ListKey(position), u"<none>");
  }

  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  // Must stay below path, which it is built from.
  settings::Settings settings{path};
  PlainList execs{{}};
  int quietSelections = 0;  // the top executable selected without reloading it
  PlainList options{{}};
  settings::StoredList storedExecs = settings::StoredList::Executables();
  settings::StoredList storedOptions = settings::StoredList::Options();
};

TEST_F(History, TheThirdOfFiveGoesFirstAndTheOthersKeepTheirOrder) {
  execs.items = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                 QStringLiteral("e")};
  Update(QStringLiteral("c"), QStringLiteral("-x"));
  EXPECT_EQ(execs.items, (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"),
                                      QStringLiteral("d"), QStringLiteral("e")}));
  EXPECT_EQ(quietSelections, 1) << "selected without reloading";
  EXPECT_EQ(execs.selected, -1) << "and never with the selection event";
  // The whole file is compared: the executables under two-digit keys in their new order, then the
  // option in the section named after the executable.
  EXPECT_EQ(ReadBytes(path),
            "[COMMON]\n00=\"c\"\n01=\"a\"\n02=\"b\"\n03=\"d\"\n04=\"e\"\n\n[c]\n00=\"-x\"\n");
}

// The same program with the same options run again: both lists are as they were, and are left
// so, not taken apart and put back; an entry on top that stands lower too still goes once.
TEST_F(History, AnEntryAloneAtTheTopStaysWhereItIs) {
  execs.items = {QStringLiteral("a"), QStringLiteral("b")};
  options.items = {QStringLiteral("-x"), QStringLiteral("-y")};
  Update(QStringLiteral("a"), QStringLiteral("-x"));
  EXPECT_EQ(execs.items, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(options.items, (QStringList{QStringLiteral("-x"), QStringLiteral("-y")}));
  // Comparing the lists alone would not show an entry taken out and put back in the same place;
  // the count does. The top entries are selected all the same.
  EXPECT_EQ(execs.changes + options.changes, 0);
  EXPECT_EQ(quietSelections, 1);
  EXPECT_EQ(options.selected, 0);
  // The list is now -x, -y, -x: the entry already stands on top, yet its lower copy has to go.
  options.items << QStringLiteral("-x");
  Update(QStringLiteral("a"), QStringLiteral("-x"));
  EXPECT_EQ(options.items, (QStringList{QStringLiteral("-x"), QStringLiteral("-y")}));
}

TEST_F(History, AnExecutableListedTwiceStandsOnceAtTheTop) {
  execs.items = {QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("b"),
                 QStringLiteral("b")};
  // Both copies of b give way to one at the top, while B is a different entry and stays behind a.
  Update(QStringLiteral("b"), QStringLiteral(" "));
  EXPECT_EQ(execs.items,
            (QStringList{QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("B")}))
      << "letter case counts";
}

TEST_F(History, OneHundredExecutablesStoreNinetyNineAndLeaveKey99) {
  // Planted under the first key past the stored range, so that a write going one entry too far
  // would show.
  settings.WriteQuoted(settings::kCommon, u"99", u"old");
  execs.items = Numbered(QStringLiteral("e"), 100);
  Update(QStringLiteral("e50"), QStringLiteral(" "));
  EXPECT_EQ(execs.ListCount(), 100);
  EXPECT_EQ(Read(settings::kCommon.toString(), 0), u"e50");
  // With e50 moved to the top, e0 to e49 take positions 1 to 50 and e51 onwards keep their own, so
  // e98 is the last one stored. The list itself still holds e99 at position 99.
  EXPECT_EQ(Read(settings::kCommon.toString(), 98), u"e98");
  EXPECT_EQ(Read(settings::kCommon.toString(), 99), u"old");
}

TEST_F(History, OptionsGoFirstAndTwentyAreStored) {
  settings.WriteQuoted(u"x", u"20", u"old");
  // With -o7 on top, -o0 to -o6 move down to positions 1 to 7 and -o8 onwards stay put. Position
  // 19 is thus -o19, the twentieth and last stored, and -o20 remains in the list alone.
  options.items = Numbered(QStringLiteral("-o"), 21);
  Update(QStringLiteral("x"), QStringLiteral("-o7"));
  EXPECT_EQ(options.items.value(0), u"-o7");
  EXPECT_EQ(options.items.value(1), u"-o0");
  EXPECT_EQ(options.ListCount(), 21);
  EXPECT_EQ(options.selected, 0);
  EXPECT_EQ(Read(QStringLiteral("x"), 0), u"-o7");
  EXPECT_EQ(Read(QStringLiteral("x"), 19), u"-o19");
  EXPECT_EQ(Read(QStringLiteral("x"), 20), u"old");
}

TEST_F(History, AnEmptyOptionTextIsStoredAsOneBlank) {
  options.items = {QStringLiteral("-a"), QStringLiteral(" ")};
  Update(QStringLiteral("x"), QStringLiteral(" "));
  EXPECT_EQ(options.items, (QStringList{QStringLiteral(" "), QStringLiteral("-a")}));
  // The quotes keep the blank visible as a value in the file. Just the end is compared, as the
  // executables' section comes before this one.
  EXPECT_TRUE(ReadBytes(path).endsWith("[x]\n00=\" \"\n01=\"-a\"\n"));
}

}  // namespace
}  // namespace lanvik::launch

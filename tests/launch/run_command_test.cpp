// SPDX-License-Identifier: MIT
// The run, with real files and real processes; only the message boxes, the mouse pointer and
// the event pass are recorded instead of shown.
#include "launch/run_command.h"
#include "launch/after_run.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/recording_os.h"
#include "support/recording_ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace lanvik::launch {
namespace {

using namespace std::chrono_literals;
using platform::BoxState;
using platform::Handle;
using platform::MousePointer;
using platform::ShowStyle;
using test::ReadBytes;
using test::RecordingOs;

class Run : public ::testing::Test {
 protected:
  QString Path(const QString& name) const { return dir.filePath(name); }
  QString Script(const char* name, const QByteArray& body) {
    return test::WriteScript(dir.path(), QString::fromUtf8(name), body);
  }
  RunOutcome Go(const RunRequest& request) {
    RunServices services{settings, os, ui, dir.path(), timeLimit};
    return RunCommand(request, services);
  }
  RunRequest Request(const QString& exec, BoxState std, BoxState err) {
    RunRequest r;
    r.execText = exec;
    r.stdOut = std;
    r.stdErr = err;
    return r;
  }

  QTemporaryDir dir;
  QString iniPath = dir.filePath(QStringLiteral("LANVIK.INI"));
  settings::Settings settings{iniPath};
  RecordingOs os;
  lanvik::test::RecordingUi ui;
  std::chrono::milliseconds timeLimit = platform::kRunTimeLimit;
};

constexpr auto Set = BoxState::Checked;
constexpr auto Unset = BoxState::Unchecked;

TEST_F(Run, EmptyExecutableDoesNothingAtAll) {
  const RunOutcome r = Go(Request(QString(), Set, Set));
  EXPECT_FALSE(r.launched);
  EXPECT_FALSE(QFile::exists(iniPath));
  EXPECT_TRUE(os.created.empty());
  EXPECT_TRUE(os.launches.empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Run, StoresTheFiveFlagsThenRedirectsBothStreams) {
  const QString script = Script("both.sh", "echo \"out $*\"; echo err >&2\n");
  RunRequest request = Request(script, Set, Set);
  request.optionText = QStringLiteral("-v x");
  request.view = BoxState::Greyed;
  request.lfn = Set;
  const RunOutcome r = Go(request);

  EXPECT_TRUE(r.launched);
  EXPECT_EQ(
      ReadBytes(iniPath),
      "[" + script.toUtf8() + "]\nDOS=\"0\"\nSTDOUT=\"1\"\nSTDERR=\"1\"\nVIEW=\"2\"\nLFN=\"1\"\n");
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("LVKTMP.TXT"))), "out -v x\n");
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("LVKERR.TXT"))), "err\n");
  EXPECT_EQ(r.outPath, Path(QStringLiteral("LVKTMP.TXT")));
  EXPECT_EQ(r.errPath, Path(QStringLiteral("LVKERR.TXT")));
  EXPECT_EQ(r.historyOption, u"-v x");
  EXPECT_EQ(ui.pointers, (std::vector{MousePointer::Hourglass, MousePointer::Default}));
  EXPECT_EQ(ui.eventPasses, 1);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(os.closed.size(), 3u) << "process handle and both result handles";
  EXPECT_EQ(os.stdOutput(), 1);
  EXPECT_EQ(os.stdError(), 2);
}

TEST_F(Run, ResultPathsComeFromTheSettingsFile) {
  settings.WriteQuoted(settings::kCommon, settings::key::kOutFile,
                       Path(QStringLiteral("my out.txt")));
  const RunOutcome r = Go(Request(Script("out.sh", "echo hi\n"), Set, Unset));
  EXPECT_TRUE(r.launched);
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("my out.txt"))), "hi\n");
  EXPECT_EQ(os.created, std::vector{Path(QStringLiteral("my out.txt"))});
}

struct LineCase {
  const char* name;
  const char* exec;
  const char* option;
  BoxState dos;
  bool shell;
  ShowStyle show;
  const char* history;
};

LANVIK_CASE_PRINTS_ITS_NAME(LineCase)

const LineCase kLines[] = {
    {"Direct", "cc", "-o x", Unset, false, ShowStyle::Normal, "-o x"},
    {"EmptyOptionIsTheBlankOfTheHistory", "cc", "", Unset, false, ShowStyle::Normal, " "},
    {"ThroughTheShellMinimised", "cc", "a b", Set, true, ShowStyle::Minimized, "a b"},
    {"GreyedComIsNotSet", "cc", "a", BoxState::Greyed, false, ShowStyle::Normal, "a"},
    {"OptionKeptAsTyped", "\"/my tools/cc\"", "  a  ", Unset, false, ShowStyle::Normal, "  a  "},
};

class CommandLine : public Run, public ::testing::WithParamInterface<LineCase> {};

// The request reaches the launch as the window gave it: the executable text, the option text
// as typed, and the COM box as a flag, never as text in front of the line.
TEST_P(CommandLine, ReachesTheLaunchAsBuilt) {
  const LineCase& c = GetParam();
  RunRequest request = Request(QString::fromUtf8(c.exec), Unset, Unset);
  request.optionText = QString::fromUtf8(c.option);
  request.dos = c.dos;
  const RunOutcome r = Go(request);
  ASSERT_EQ(os.launches.size(), 1u);
  EXPECT_EQ(os.launches[0].command, QString::fromUtf8(c.exec));
  EXPECT_EQ(os.launches[0].options, QString::fromUtf8(c.option));
  EXPECT_EQ(os.launches[0].throughShell, c.shell);
  EXPECT_EQ(os.launches[0].show, c.show);
  EXPECT_EQ(r.historyOption, QString::fromUtf8(c.history));
}

INSTANTIATE_TEST_SUITE_P(Table, CommandLine, ::testing::ValuesIn(kLines), lanvik::test::CaseName{});

// What the program prints, run with the COM box or without it: the shell reads the whole line
// (the executable text and the options), and a line that itself begins with COMMAND.COM /C, as
// the Windows version stored it, runs through the shell without the box.
struct ShellCase {
  const char* name;
  const char* exec;
  const char* option;
  BoxState dos;
  const char* output;
};

LANVIK_CASE_PRINTS_ITS_NAME(ShellCase)

const ShellCase kShells[] = {
    {"BoxRunsTheWholeLine", "printf '%s|'", "a  b; echo", Set, "a|b|\n"},
    {"BoxExpandsWhatTheShellExpands", "echo", "$((1 + 2))", Set, "3\n"},
    {"WithoutTheBoxNothingIsExpanded", "printf '%s|'", "$((1 + 2)) a;b", Unset, "$((1|+|2))|a;b|"},
    {"StoredShellLineWithoutTheBox", "COMMAND.COM /C echo", "one; echo two", Unset, "one\ntwo\n"},
    {"TypedShellLineInAnyCase", "command.com /c printf %s", "x; echo", Unset, "x\n"},
};

class ThroughTheShell : public Run, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(ThroughTheShell, RunsAsTheShellReadsIt) {
  const ShellCase& c = GetParam();
  RunRequest request = Request(QString::fromUtf8(c.exec), Set, Unset);
  request.optionText = QString::fromUtf8(c.option);
  request.dos = c.dos;
  ASSERT_TRUE(Go(request).launched) << (ui.messages.empty() ? "" : ui.messages[0].toStdString());
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("LVKTMP.TXT"))), QByteArray(c.output));
}

INSTANTIATE_TEST_SUITE_P(Table, ThroughTheShell, ::testing::ValuesIn(kShells),
                         lanvik::test::CaseName{});

TEST_F(Run, ComRunsTheLineThroughTheShell) {
  RunRequest request = Request(QStringLiteral("echo"), Set, Unset);
  request.dos = Set;
  request.optionText = QStringLiteral("one; echo two");
  EXPECT_TRUE(Go(request).launched);
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("LVKTMP.TXT"))), "one\ntwo\n");
}

TEST_F(Run, MissingProgramShowsTheSystemsDescriptionAndStops) {
  const RunOutcome r = Go(Request(Path(QStringLiteral("missing")), Set, Set));
  EXPECT_FALSE(r.launched);
  EXPECT_EQ(ui.messages, std::vector{Path(QStringLiteral("missing")) + QStringLiteral(": ") +
                                     QString::fromLocal8Bit(std::strerror(ENOENT))});
  EXPECT_EQ(ui.pointers, (std::vector{MousePointer::Hourglass, MousePointer::Default}));
  EXPECT_EQ(os.closed.size(), 2u) << "both result handles";
  EXPECT_EQ(os.stdOutput(), 1);
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("LVKTMP.TXT"))), "");
}

// Turned on, the run's log gives the request as the launch got it, and how the run ended.
TEST_F(Run, TheLogSaysWhatRanAndHowItEnded) {
  const test::LogCapture log;
  RunRequest request = Request(Script("fails.sh", "exit 4\n"), Set, Unset);
  request.optionText = QStringLiteral("-x");
  request.dos = Set;
  ASSERT_TRUE(Go(request).launched);
  const QString text = log.text();
  EXPECT_TRUE(text.contains(QStringLiteral("lanvik.run: run ") + request.execText +
                            QStringLiteral(" with options -x through the shell output ") +
                            Path(QStringLiteral("LVKTMP.TXT"))))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("with status 4"))) << text.toStdString();
}

TEST_F(Run, TheLogSaysWhyAProgramDidNotStart) {
  const test::LogCapture log;
  RunRequest request = Request(Script("x.sh", "true\n"), Unset, Unset);
  request.optionText = QStringLiteral("'open");
  EXPECT_FALSE(Go(request).launched);
  EXPECT_TRUE(
      log.text().contains(QStringLiteral("lanvik.run: not started: the line cannot be split")))
      << log.text().toStdString();
}

TEST_F(Run, ResultFileThatCannotBeCreatedStopsBeforeTheLaunch) {
  const QString out = Path(QStringLiteral("no-such-folder/out.txt"));
  settings.WriteQuoted(settings::kCommon, settings::key::kOutFile, out);
  const QString exec = Script("x.sh", "true\n");
  const RunOutcome r = Go(Request(exec, Set, Set));
  EXPECT_FALSE(r.launched);
  EXPECT_EQ(ui.messages, std::vector{out + QStringLiteral("を作成できませんでした")});
  EXPECT_TRUE(os.launches.empty());
  EXPECT_TRUE(ui.pointers.empty());
  EXPECT_EQ(settings.Read(exec, settings::key::kStdOut, u""), u"1") << "flags are already stored";
}

TEST_F(Run, ErrorFileThatCannotBeCreatedClosesTheOutputFile) {
  settings.WriteQuoted(settings::kCommon, settings::key::kErrFile,
                       Path(QStringLiteral("no-such-folder/err.txt")));
  const RunOutcome r = Go(Request(Script("x.sh", "true\n"), Set, Set));
  EXPECT_FALSE(r.launched);
  EXPECT_EQ(ui.messages, std::vector{Path(QStringLiteral("no-such-folder/err.txt")) +
                                     QStringLiteral("を作成できませんでした")});
  EXPECT_TRUE(QFile::exists(Path(QStringLiteral("LVKTMP.TXT"))));
  EXPECT_EQ(QFile(Path(QStringLiteral("LVKTMP.TXT"))).size(), 0);
  EXPECT_EQ(os.closed.size(), 1u);
  EXPECT_EQ(os.stdOutput(), 1);
  EXPECT_TRUE(os.launches.empty());
}

TEST_F(Run, StandardHandleThatCannotBeSetStopsBeforeTheLaunch) {
  os.refuseStdHandles = true;
  const RunOutcome r = Go(Request(Script("x.sh", "true\n"), Unset, Set));
  EXPECT_FALSE(r.launched);
  EXPECT_EQ(ui.messages,
            std::vector{Path(QStringLiteral("LVKERR.TXT")) + QStringLiteral("のエラーです")});
  EXPECT_EQ(os.closed.size(), 1u);
  EXPECT_TRUE(os.launches.empty());
}

TEST_F(Run, WithoutRedirectionNoFileIsCreatedOrClosed) {
  EXPECT_TRUE(Go(Request(QStringLiteral("true"), Unset, Unset)).launched);
  EXPECT_TRUE(os.created.empty());
  EXPECT_EQ(os.closed.size(), 1u) << "only the process handle";
}

TEST_F(Run, ProgramStillRunningAtTheLimitDoesNotStopTheRun) {
  timeLimit = 100ms;
  const RunOutcome r = Go(Request(Script("slow.sh", "echo started; exec sleep 1\n"), Set, Unset));
  EXPECT_TRUE(r.launched);
  EXPECT_EQ(::kill(os.lastPid, 0), 0) << "the program is still running";
  EXPECT_EQ(os.closed.size(), 2u) << "process handle and output handle";
  EXPECT_EQ(os.stdOutput(), 1);
  for (int i = 0; i < 100 && ::kill(os.lastPid, 0) == 0; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_NE(::kill(os.lastPid, 0), 0) << "and is reaped when it ends";
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("LVKTMP.TXT"))), "started\n");
}

// Result files as a user meets them: two names for one file, a file that must never be one, a
// program that outlives its run, a link planted in a shared folder, the user's terminal.
struct NamesCase {
  const char* name;
  const char* out;  // in the test's folder; "%I" is the settings file, "%P" the running program
  const char* err;
  const char* refused;  // the path the message names
};

LANVIK_CASE_PRINTS_ITS_NAME(NamesCase)

const NamesCase kNames[] = {
    {"SameText", "R.TXT", "R.TXT", "R.TXT"},
    {"WithADot", "R.TXT", "./R.TXT", "./R.TXT"},
    {"ThroughALink", "R.TXT", "link", "link"},
    {"OutputIsTheSettingsFile", "%I", "E.TXT", "%I"},
    {"ErrorIsTheSettingsFileThroughALink", "R.TXT", "ini-link", "ini-link"},
    {"OutputIsTheProgram", "%P", "E.TXT", "%P"},
};

class ForbiddenResult : public Run, public ::testing::WithParamInterface<NamesCase> {};

// Creating the second, or a forbidden, result file fails as on Windows without sharing: the
// message names it and nothing runs, so no output is lost and no file destroyed.
TEST_P(ForbiddenResult, FailsTheCreationAndRunsNothing) {
  const NamesCase& c = GetParam();
  test::WriteBytes(iniPath, "[COMMON]\nTOP=0\n");
  ASSERT_EQ(::symlink("R.TXT", QFile::encodeName(Path(QStringLiteral("link"))).constData()), 0);
  ASSERT_EQ(
      ::symlink("LANVIK.INI", QFile::encodeName(Path(QStringLiteral("ini-link"))).constData()), 0);
  const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
  const auto path = [&](const char* s) {
    const QString p = QString::fromUtf8(s);
    return p == u"%I" ? iniPath : p == u"%P" ? program : Path(p);
  };
  settings.WriteQuoted(settings::kCommon, settings::key::kOutFile, path(c.out));
  settings.WriteQuoted(settings::kCommon, settings::key::kErrFile, path(c.err));
  const QByteArray ini = ReadBytes(iniPath);
  const QByteArray self = ReadBytes(program);
  const RunOutcome r = Go(Request(Script("both.sh", "echo out; echo err >&2\n"), Set, Set));
  EXPECT_FALSE(r.launched);
  EXPECT_TRUE(os.launches.empty());
  EXPECT_EQ(ui.messages, std::vector{path(c.refused) + QStringLiteral("を作成できませんでした")});
  EXPECT_TRUE(ReadBytes(iniPath).startsWith(ini)) << "the settings file keeps every line";
  EXPECT_EQ(ReadBytes(program), self);
  EXPECT_EQ(os.stdOutput(), 1);
  EXPECT_EQ(os.stdError(), 2);
}

INSTANTIATE_TEST_SUITE_P(Table, ForbiddenResult, ::testing::ValuesIn(kNames),
                         lanvik::test::CaseName{});

// A program still running when its run ended (or its child in the background) writes into the
// file of its own run, never into the next run's.
TEST_F(Run, AProgramThatOutlivesItsRunCannotTouchTheNextResult) {
  const QString out = Path(QStringLiteral("LVKTMP.TXT"));
  // The child in the background waits for the second run's result, then writes "late" where
  // its standard output goes, and says when it has.
  const QString written = Path(QStringLiteral("late-written"));
  const QString late =
      Script("late.sh",
             "echo first; ( while ! grep -q second \"$1\"; do sleep 0.01; done; echo late; "
             "touch \"$2\" ) &\n");
  RunRequest first = Request(late, Set, Unset);
  first.optionText = u'"' + out + QStringLiteral("\" \"") + written + u'"';
  ASSERT_TRUE(Go(first).launched);
  ASSERT_TRUE(Go(Request(Script("second.sh", "echo second\n"), Set, Unset)).launched);
  for (int i = 0; i < 1000 && !QFile::exists(written); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(QFile::exists(written)) << "the background child never wrote";
  EXPECT_EQ(ReadBytes(out), "second\n");
}

// Started from a terminal, Lanvik never hands it to the program: a program that reads its
// standard input reads nothing, and what the user typed stays for the terminal.
TEST_F(Run, AProgramNeverReadsLanviksStandardInput) {
  int typed[2];
  ASSERT_EQ(::pipe(typed), 0);
  ASSERT_EQ(::write(typed[1], "secret\n", 7), 7);
  const int saved = ::dup(0);
  ::dup2(typed[0], 0);
  const RunOutcome r =
      Go(Request(Script("reads.sh", "read line; echo \"got:$line\"\n"), Set, Unset));
  ::dup2(saved, 0);
  ::close(saved);
  EXPECT_TRUE(r.launched);
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("LVKTMP.TXT"))), "got:\n");
  char left[16] = {};
  ::close(typed[1]);
  EXPECT_EQ(::read(typed[0], left, sizeof left), 7);
  EXPECT_STREQ(left, "secret\n");
  ::close(typed[0]);
}

// In a world-writable sticky folder (as /tmp) another user plants a link where the result file
// goes: it is not followed, and its target keeps its bytes.
TEST_F(Run, ALinkPlantedInASharedFolderIsNotFollowed) {
  if (!test::OtherUserIsNobody()) GTEST_SKIP() << "only root can run a second user";
  const QString shared = Path(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkdir(shared));
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  test::OpenToEveryone(dir.path());
  const QString victim = Path(QStringLiteral("victim.txt"));
  test::WriteBytes(victim, "precious\n");
  const QString planted = shared + QStringLiteral("/LVKTMP.TXT");
  ASSERT_EQ(test::RunAsOtherUser(QStringLiteral("ln"), {QStringLiteral("-s"), victim, planted}), 0);
  settings.WriteQuoted(settings::kCommon, settings::key::kOutFile, planted);
  const RunOutcome r = Go(Request(Script("out.sh", "echo overwritten\n"), Set, Unset));
  EXPECT_FALSE(r.launched);
  EXPECT_EQ(ui.messages, std::vector{planted + QStringLiteral("を作成できませんでした")});
  EXPECT_EQ(ReadBytes(victim), "precious\n");
}

// A pasted option text far beyond the edit field's old limit reaches the program whole.
TEST_F(Run, ALongOptionTextReachesTheProgramWhole) {
  RunRequest request = Request(Script("count.sh", "printf %s \"$1\" | wc -c\n"), Set, Unset);
  request.optionText = QString(100 * 1000, u'x');
  ASSERT_TRUE(Go(request).launched);
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("LVKTMP.TXT"))).trimmed(), "100000");
}

// The words of a direct run as the program receives them, one per line: the option text is
// split as a shell splits words, expanding nothing, and text in double quotes keeps the meaning
// it had when earlier versions stored it.
struct WordsCase {
  const char* name;
  const char* option;  // "%D" stands for the test's folder
  const char* words;   // what the program prints of "$@", a line each
};

LANVIK_CASE_PRINTS_ITS_NAME(WordsCase)

const WordsCase kWords[] = {
    {"SingleQuotedPathWithBlanks", "'%D/my files/a.c' -o a", "%D/my files/a.c\n-o\na\n"},
    {"DoubleQuotedPathWithBlanks", "\"%D/my files/a.c\"", "%D/my files/a.c\n"},
    {"BackslashKeepsABlank", "my\\ file.txt", "my file.txt\n"},
    {"BackslashKeepsAQuote", "it\\'s \\\"x\\\"", "it's\n\"x\"\n"},
    {"QuotesInsideTheOtherQuotes", "'say \"hi\"' \"it's\"", "say \"hi\"\nit's\n"},
    {"QuotedPiecesMakeOneWord", "-DA='x y'\"z\"", "-DA=x yz\n"},
    {"NothingIsExpanded", "$HOME ~ * `id` \"$PATH\" a|b;c", "$HOME\n~\n*\n`id`\n$PATH\na|b;c\n"},
    {"HashStartsNoComment", "#include a.c", "#include\na.c\n"},
    {"EarlierWindowsFolderInDoubleQuotes", "\"C:\\TOOLS\\\" -x", "C:\\TOOLS\\\n-x\n"},
    {"EarlierNetworkPathInDoubleQuotes", "\"\\\\server\\share\\a b.txt\"",
     "\\\\server\\share\\a b.txt\n"},
};

class ProgramWords : public Run, public ::testing::WithParamInterface<WordsCase> {};

TEST_P(ProgramWords, ReachTheProgramOneByOne) {
  const WordsCase& c = GetParam();
  const auto filled = [&](const char* s) {
    return QString::fromUtf8(s).replace(QStringLiteral("%D"), dir.path());
  };
  RunRequest request = Request(Script("words.sh", "printf '%s\\n' \"$@\"\n"), Set, Unset);
  request.optionText = filled(c.option);
  ASSERT_TRUE(Go(request).launched) << (ui.messages.empty() ? "" : ui.messages[0].toStdString());
  EXPECT_EQ(QString::fromUtf8(ReadBytes(Path(QStringLiteral("LVKTMP.TXT")))), filled(c.words));
}

INSTANTIATE_TEST_SUITE_P(Table, ProgramWords, ::testing::ValuesIn(kWords),
                         lanvik::test::CaseName{});

// The program's own path is split the same way: a single-quoted one with blanks runs.
TEST_F(Run, AProgramInSingleQuotesRuns) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("my tools")));
  const QString script = test::WriteScript(Path(QStringLiteral("my tools")),
                                           QStringLiteral("words.sh"), "printf '%s\\n' \"$@\"\n");
  RunRequest request = Request(u'\'' + script + u'\'', Set, Unset);
  request.optionText = QStringLiteral("'a b'");
  ASSERT_TRUE(Go(request).launched) << (ui.messages.empty() ? "" : ui.messages[0].toStdString());
  EXPECT_EQ(ReadBytes(Path(QStringLiteral("LVKTMP.TXT"))), "a b\n");
}

// A text that cannot be split says so in the user's terms and runs nothing.
struct UnsplitCase {
  const char* name;
  const char* option;
  const char* message;  // after the command line and ": "
};

LANVIK_CASE_PRINTS_ITS_NAME(UnsplitCase)

const UnsplitCase kUnsplit[] = {
    {"DoubleQuoteLeftOpen", "\"a b", "引用符 \" が閉じていません"},
    {"SingleQuoteLeftOpen", "don't", "引用符 ' が閉じていません"},
    {"BackslashAtTheEnd", "a\\", "最後の \\ のあとに文字がありません"},
};

class UnsplitLine : public Run, public ::testing::WithParamInterface<UnsplitCase> {};

TEST_P(UnsplitLine, IsToldAndRunsNothing) {
  const UnsplitCase& c = GetParam();
  const QString script = Script("ran.sh", "touch \"$0.ran\"\n");
  RunRequest request = Request(script, Unset, Unset);
  request.optionText = QString::fromUtf8(c.option);
  const RunOutcome r = Go(request);
  EXPECT_FALSE(r.launched);
  EXPECT_EQ(ui.messages, std::vector{script + u' ' + request.optionText + QStringLiteral(": ") +
                                     QString::fromUtf8(c.message)});
  EXPECT_EQ(ui.pointers, (std::vector{MousePointer::Hourglass, MousePointer::Default}));
  EXPECT_FALSE(QFile::exists(script + QStringLiteral(".ran")));
}

INSTANTIATE_TEST_SUITE_P(Table, UnsplitLine, ::testing::ValuesIn(kUnsplit),
                         lanvik::test::CaseName{});

// How a run ended reaches the desktop as a notification, with the program's name and how long
// it ran (the run's clock is set to say so), critical when a signal ended the program or it
// outlived the wait, normal for a status of its own; a run that succeeds quickly posts nothing.
struct EndCase {
  const char* name;
  const char* script;
  int seconds;  // what the run's clock says it took
  std::chrono::milliseconds limit;
  const char* notice;  // "" for none
  platform::Urgency urgency;
};

LANVIK_CASE_PRINTS_ITS_NAME(EndCase)

std::chrono::steady_clock::duration clockStep;
std::chrono::steady_clock::time_point SteppingClock() {
  static std::chrono::steady_clock::time_point t;
  return t += clockStep;  // the launch, then the end of the wait
}

using platform::Urgency;
const EndCase kEnds[] = {
    {"FailedWithAStatus", "exit 2\n", 0, 60s, "end.sh: 終了コード 2（0.4 秒）", Urgency::Normal},
    {"KilledByASignal", "kill -9 $$\n", 0, 60s,
     "end.sh: シグナル 9 (SIGKILL) で終了しました（0.4 秒）", Urgency::Critical},
    {"CrashedWithASegmentationFault", "kill -SEGV $$\n", 0, 60s,
     "end.sh: シグナル 11 (SIGSEGV) で終了しました（0.4 秒）", Urgency::Critical},
    {"EndedByARealTimeSignal", "kill -s RTMIN+2 $$\n", 0, 60s,
     "end.sh: シグナル $RT (SIGRTMIN+2) で終了しました（0.4 秒）", Urgency::Critical},
    {"StillRunningWhenTheWaitEnded", "exec sleep 5\n", 100, 200ms,
     "end.sh: 100 秒たっても終わっていません", Urgency::Critical},
    {"SucceededAfterALongRun", "exit 0\n", 12, 60s, "end.sh: 終了コード 0（12.4 秒）",
     Urgency::Normal},
    {"SucceededQuickly", "exit 0\n", 0, 60s, "", Urgency::Normal},
};

class HowItEnded : public Run, public ::testing::WithParamInterface<EndCase> {};

TEST_P(HowItEnded, IsToldWhenItMatters) {
  const EndCase& c = GetParam();
  clockStep = std::chrono::seconds(c.seconds) + 400ms;
  timeLimit = c.limit;
  RunRequest request = Request(Script("end.sh", c.script), Unset, Unset);
  request.optionText = QStringLiteral("-x");
  RunServices services{settings, os, ui, dir.path(), timeLimit, &SteppingClock};
  const RunOutcome r = RunCommand(request, services);
  ASSERT_TRUE(r.launched);
  NotifyHowItEnded(request, r, ui);
  // A real-time signal's number ($RT) is the C library's, named as the shell's kill -l names it.
  const QString notice =
      QString::fromUtf8(c.notice).replace(QStringLiteral("$RT"), QString::number(SIGRTMIN + 2));
  if (notice.isEmpty()) {
    EXPECT_TRUE(ui.notifications.empty());
  } else {
    EXPECT_EQ(ui.notifications,
              std::vector{notice + u'|' + request.execText + QStringLiteral(" -x")});
    EXPECT_EQ(ui.urgencies, std::vector{c.urgency});
  }
  if (os.lastPid > 0) ::kill(os.lastPid, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Table, HowItEnded, ::testing::ValuesIn(kEnds), lanvik::test::CaseName{});

// The notice's body: the command line as the user reads it (no blank doubled, none at the end),
// then, when the result files are not shown, where the output went.
struct BodyCase {
  const char* name;
  const char* option;
  BoxState dos, std, err, view;
  const char* body;  // $D the test's folder, $X the executable
};

LANVIK_CASE_PRINTS_ITS_NAME(BodyCase)

const BodyCase kBodies[] = {
    {"NoOptions", "", Unset, Unset, Unset, Unset, "$X"},
    {"TheBlankOfTheHistory", " ", Unset, Unset, Unset, Unset, "$X"},
    {"OptionsWithBlanksAround", "  -v  a ", Unset, Unset, Unset, Unset, "$X -v  a"},
    {"ThroughTheShell", "", Set, Unset, Unset, Unset, "COMMAND.COM /C $X"},
    {"OutputNotShown", "-v", Unset, Set, Unset, Unset, "$X -v\n出力は $D/LVKTMP.TXT にあります"},
    {"BothNotShown", "", Unset, Set, Set, Unset,
     "$X\n出力は $D/LVKTMP.TXT にあります\nエラー出力は $D/LVKERR.TXT にあります"},
    {"ViewGreyedShowsNothing", "", Unset, Unset, Set, BoxState::Greyed,
     "$X\nエラー出力は $D/LVKERR.TXT にあります"},
    {"BothShown", "", Unset, Set, Set, Set, "$X"},
};

class NoticeBody : public Run, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(NoticeBody, IsTheCommandLineAndWhereTheOutputWent) {
  const BodyCase& c = GetParam();
  RunRequest request = Request(Script("fails.sh", "exit 3\n"), c.std, c.err);
  request.optionText = QString::fromUtf8(c.option);
  request.dos = c.dos;
  request.view = c.view;
  request.viewEnabled = c.std == Set || c.err == Set;
  const RunOutcome r = Go(request);
  ASSERT_TRUE(r.launched);
  ASSERT_EQ(r.end, (platform::ProcessEnd{false, 3}));
  NotifyHowItEnded(request, r, ui);
  ASSERT_EQ(ui.notifications.size(), 1u);
  const QString body = QString::fromUtf8(c.body)
                           .replace(QStringLiteral("$X"), request.execText)
                           .replace(QStringLiteral("$D"), dir.path());
  EXPECT_EQ(ui.notifications[0].section(u'|', 1), body);
}

INSTANTIATE_TEST_SUITE_P(Table, NoticeBody, ::testing::ValuesIn(kBodies), lanvik::test::CaseName{});

}  // namespace
}  // namespace lanvik::launch

// SPDX-License-Identifier: MIT
// Files, standard handles and real processes.
#include "platform/system/os.h"
#include "platform/system/paths.h"
#include "support/cases.h"
#include "support/environment.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace lanvik::platform {
namespace {

using namespace std::chrono_literals;
using test::ReadBytes;
using test::WriteScript;

QString S(const char* s) {
  return QString::fromUtf8(s);
}

// A quoted word comes back whole from the split, and from the shell of a COMMAND.COM /C line.
struct QuoteCase {
  const char* name;
  const char* word;
  bool needsQuotes;
  const char* quoted;
};

LANVIK_CASE_PRINTS_ITS_NAME(QuoteCase)

const QuoteCase kQuotes[] = {
    {"Plain", "/usr/src/a-1_2.c", false, "\"/usr/src/a-1_2.c\""},
    {"PlainSigns", "a,b:c@d%e+f=g", false, "\"a,b:c@d%e+f=g\""},
    {"OtherScripts", "/tmp/メモ.txt", false, "\"/tmp/メモ.txt\""},
    {"Blank", "/tmp/my files/a file.txt", true, "\"/tmp/my files/a file.txt\""},
    {"IdeographicBlank", "/tmp/a\u3000b", true, "\"/tmp/a\u3000b\""},
    {"Tab", "a\tb", true, "\"a\tb\""},
    {"SingleQuote", "/tmp/it's", true, "\"/tmp/it's\""},
    {"Hash", "#1", true, "\"#1\""},
    {"ShellSigns", "a;b|c&d<e>f(g)*?[h]~{i}!", true, "\"a;b|c&d<e>f(g)*?[h]~{i}!\""},
    {"DoubleQuote", "/tmp/a \"b\"", true, "'/tmp/a \"b\"'"},
    {"Backslash", "/tmp/a\\b", true, "'/tmp/a\\b'"},
    {"Dollar", "/tmp/$x", true, "'/tmp/$x'"},
    {"Backquote", "/tmp/`x`", true, "'/tmp/`x`'"},
    {"BothQuotes", "it's \"x\"", true, "'it'\\''s \"x\"'"},
    {"Empty", "", true, "\"\""},
};

class Quote : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quote, GivesTheWordBackWhole) {
  const QuoteCase& c = GetParam();
  const QString word = S(c.word);
  EXPECT_EQ(WordNeedsQuotes(word), c.needsQuotes);
  const QString quoted = QuotedWord(word);
  EXPECT_EQ(quoted, S(c.quoted));
  EXPECT_EQ(SplitCommandLine(S("prog ") + quoted).words, (QStringList{S("prog"), word}));
  // The shell reads it back the same: it prints the word it was given.
  SystemOs os;
  QTemporaryDir dir;
  const Handle out = os.CreateFile(dir.filePath(S("out.txt")));
  ASSERT_TRUE(os.SetStdHandle(StdHandle::Output, out));
  const Launched l = os.Launch({S("COMMAND.COM /C printf %s ") + quoted, ShowStyle::Normal});
  ASSERT_TRUE(l.ok()) << l.error().toStdString();
  const Handle process = os.OpenProcess(l.processId);
  EXPECT_EQ(os.WaitForSingleObject(process, std::chrono::seconds(60)), WaitResult::Ended);
  (void)os.CloseHandle(process);
  (void)os.CloseHandle(out);
  EXPECT_EQ(QString::fromUtf8(test::ReadBytes(dir.filePath(S("out.txt")))), word);
}

INSTANTIATE_TEST_SUITE_P(Table, Quote, ::testing::ValuesIn(kQuotes), lanvik::test::CaseName{});

class Processes : public ::testing::Test {
 protected:
  QString Path(const char* name) const { return dir.filePath(S(name)); }
  // Launches and waits; returns how the wait ended.
  WaitResult RunAndWait(const QString& line, std::chrono::milliseconds limit = 100000ms) {
    const Launched l = os.Launch({line, ShowStyle::Normal});
    EXPECT_TRUE(l.ok()) << l.error().toStdString();
    const Handle process = os.OpenProcess(l.processId);
    EXPECT_NE(process, kInvalidHandle);
    const WaitResult r = os.WaitForSingleObject(process, limit);
    EXPECT_TRUE(os.CloseHandle(process));
    lastPid = l.processId;
    return r;
  }
  static bool Alive(pid_t pid) { return ::kill(pid, 0) == 0; }

  QTemporaryDir dir;
  SystemOs os;
  pid_t lastPid = -1;
};

TEST_F(Processes, RedirectsBothStreamsIntoTheResultFiles) {
  const QString script = WriteScript(dir.path(), S("both.sh"), "echo out; echo err >&2\n");
  const Handle out = os.CreateFile(Path("out.txt"));
  const Handle err = os.CreateFile(Path("err.txt"));
  ASSERT_NE(out, kInvalidHandle);
  ASSERT_TRUE(os.SetStdHandle(StdHandle::Output, out));
  ASSERT_TRUE(os.SetStdHandle(StdHandle::Error, err));
  EXPECT_EQ(RunAndWait(script), WaitResult::Ended);
  EXPECT_TRUE(os.CloseHandle(out));
  EXPECT_TRUE(os.CloseHandle(err));
  EXPECT_EQ(ReadBytes(Path("out.txt")), "out\n");
  EXPECT_EQ(ReadBytes(Path("err.txt")), "err\n");
  // Closing the recorded handles put the launcher's own back.
  EXPECT_EQ(os.stdOutput(), 1);
  EXPECT_EQ(os.stdError(), 2);
}

TEST_F(Processes, CreateFileEmptiesAnExistingFile) {
  test::WriteBytes(Path("out.txt"), "old contents");
  const Handle h = os.CreateFile(Path("out.txt"));
  ASSERT_NE(h, kInvalidHandle);
  EXPECT_TRUE(os.CloseHandle(h));
  EXPECT_EQ(QFile(Path("out.txt")).size(), 0);
}

TEST_F(Processes, CreateFileInAMissingFolderFails) {
  EXPECT_EQ(os.CreateFile(Path("no/such/folder/out.txt")), kInvalidHandle);
}

TEST_F(Processes, SetStdHandleRefusesAClosedDescriptor) {
  EXPECT_FALSE(os.SetStdHandle(StdHandle::Output, 987));
  EXPECT_EQ(os.stdOutput(), 1);
}

TEST_F(Processes, LooksUpAProgramOnPath) {
  const Handle out = os.CreateFile(Path("out.txt"));
  ASSERT_TRUE(os.SetStdHandle(StdHandle::Output, out));
  EXPECT_EQ(RunAndWait(S("echo \"a  b\" c")), WaitResult::Ended);
  EXPECT_TRUE(os.CloseHandle(out));
  EXPECT_EQ(ReadBytes(Path("out.txt")), "a  b c\n");
}

TEST_F(Processes, ShellLineRunsThroughTheShell) {
  const Handle out = os.CreateFile(Path("out.txt"));
  ASSERT_TRUE(os.SetStdHandle(StdHandle::Output, out));
  EXPECT_EQ(RunAndWait(S("COMMAND.COM /C echo one; echo two")), WaitResult::Ended);
  EXPECT_TRUE(os.CloseHandle(out));
  EXPECT_EQ(ReadBytes(Path("out.txt")), "one\ntwo\n");
}

struct FailedLaunch {
  const char* name;
  const char* line;     // "%D" stands for the test's folder
  const char* program;  // the program the message names
  int error;            // whose description the launch reports
};

LANVIK_CASE_PRINTS_ITS_NAME(FailedLaunch)

class LaunchFailure : public Processes, public ::testing::WithParamInterface<FailedLaunch> {};

// The message names the program, then gives the system's own description, in the user's
// language where the system has one: "/usr/bin/foo: そのようなファイルやディレクトリはありません".
TEST_P(LaunchFailure, NamesTheProgramAndTheSystemsDescription) {
  // A PATH of the system's folders only: a folder of the caller's this user may not search (root's,
  // under runuser) would make a missing program one that may not be run.
  const test::ScopedEnvironment path("PATH", "/usr/bin:/bin");
  test::WriteBytes(Path("plain.txt"), "not a program\n");
  const QString big = QString(3 * 1024 * 1024, u'a');
  const auto filled = [&](const char* s) {
    return S(s).replace(S("%D"), dir.path()).replace(S("%BIG"), big);
  };
  const Launched l = os.Launch({filled(GetParam().line), ShowStyle::Normal});
  EXPECT_FALSE(l.ok());
  ASSERT_TRUE(l.failure);
  EXPECT_EQ(*l.failure, (LaunchError{LaunchError::Step::Spawn,
                                     GetParam().error,
                                     SplitFault::None,
                                     {},
                                     filled(GetParam().program)}));
  EXPECT_EQ(l.error(), filled(GetParam().program) + S(": ") +
                           QString::fromLocal8Bit(std::strerror(GetParam().error)));
}

const FailedLaunch kFailures[] = {
    {"MissingProgram", "no-such-program-of-lanvik x", "no-such-program-of-lanvik", ENOENT},
    {"MissingPath", "%D/missing.sh", "%D/missing.sh", ENOENT},
    {"NotExecutable", "%D/plain.txt", "%D/plain.txt", EACCES},
    {"Folder", "%D", "%D", EACCES},
    {"EmptyLine", "   ", "", ENOENT},
    // More than the kernel passes to a program: the launch says so instead of cutting the text.
    {"ArgumentsBeyondTheSystemsLimit", "true %BIG", "true", E2BIG},
};

INSTANTIATE_TEST_SUITE_P(Table, LaunchFailure, ::testing::ValuesIn(kFailures),
                         lanvik::test::CaseName{});

TEST_F(Processes, WaitReturnsWhenTheProgramEndsNotAtTheLimit) {
  // With a 100-second limit, a wait that polled or slept to the limit would hang this test.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(RunAndWait(S("true")), WaitResult::Ended);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 50s);
}

TEST_F(Processes, ProgramOutlivingTheLimitIsReapedWhenItEnds) {
  const QString script = WriteScript(dir.path(), S("slow.sh"), "exec sleep 1\n");
  EXPECT_EQ(RunAndWait(script, 50ms), WaitResult::TimedOut);
  EXPECT_TRUE(Alive(lastPid)) << "the program goes on after the limit";
  // Once it ends, nobody waits for it: it must still not stay behind as a zombie.
  for (int i = 0; i < 100 && Alive(lastPid); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(Alive(lastPid));
}

TEST_F(Processes, ProgramThatIsNeverWaitedForIsReaped) {
  const Launched l = os.Launch({S("true"), ShowStyle::Normal});
  ASSERT_TRUE(l.ok());
  for (int i = 0; i < 100 && Alive(l.processId); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(Alive(l.processId));
}

TEST_F(Processes, UnknownProcessCannotBeOpenedAndItsWaitReturnsAtOnce) {
  EXPECT_EQ(os.OpenProcess(::getpid()), kInvalidHandle);
  EXPECT_EQ(os.WaitForSingleObject(kInvalidHandle, 100000ms), WaitResult::Failed);
}

// With the last open file taken by the launch, no descriptor is left for the process handle:
// the wait still lasts until the program ends, and how it ended is still known, so that its
// result files are not let go while it writes them.
TEST_F(Processes, WithNoDescriptorLeftTheWaitStillLastsUntilTheProgramEnds) {
  const QString script =
      WriteScript(dir.path(), S("late.sh"), "echo early; sleep 0.3; echo late; exit 3\n");
  const Handle out = os.CreateFile(Path("out.txt"));
  ASSERT_TRUE(os.SetStdHandle(StdHandle::Output, out));
  Handle process = kInvalidHandle;
  pid_t pid = -1;
  WaitResult waited = WaitResult::Failed;
  std::optional<ProcessEnd> end;
  // A run beforehand, as a launcher has made before its descriptors run out. (The
  // sanitizers' check of a type needs a descriptor the first time it meets it.)
  EXPECT_EQ(RunAndWait(S("true")), WaitResult::Ended);
  {
    const test::DescriptorsUsedUp limit(1);  // the program's own /dev/null, then its pidfd
    const Launched l = os.Launch({script, ShowStyle::Normal});
    ASSERT_TRUE(l.ok()) << l.error().toStdString();
    pid = l.processId;
    process = os.OpenProcess(pid);
    EXPECT_NE(process, kInvalidHandle);
    waited = os.WaitForSingleObject(process, 100000ms);
    end = os.HowItEnded(process);
  }
  EXPECT_EQ(waited, WaitResult::Ended);
  EXPECT_EQ(ReadBytes(Path("out.txt")), "early\nlate\n");
  EXPECT_EQ(end, (ProcessEnd{false, 3}));
  EXPECT_TRUE(os.CloseHandle(process));
  EXPECT_TRUE(os.CloseHandle(out));
  for (int i = 0; i < 100 && Alive(pid); ++i) std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(Alive(pid)) << "left as a zombie";
}

// At the user's process limit the launched program is the last process the user may have:
// no thread is left for the reaper. The launcher goes on, waits, and reaps it later. Root
// knows no such limit, so the case runs as a user id of its own, whose processes are only
// the ones of this case.
TEST(Reaper, AtTheProcessLimitTheLaunchGoesOnAndReapsLater) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as a user of its own";
  QTemporaryDir dir;
  test::OpenToEveryone(dir.path());
  const QString helper = dir.filePath(S("no_thread_launch"));
  ASSERT_TRUE(QFile::copy(S(LANVIK_NO_THREAD_LAUNCH), helper));
  WriteScript(dir.path(), S("ends.sh"), "exit 5\n");
  QFile::setPermissions(dir.filePath(S("ends.sh")),
                        QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
  const QString user = QString::number(61000 + ::getpid() % 4000);
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(S("setpriv"),
          {S("--reuid=") + user, S("--regid=") + user, S("--clear-groups"), helper, dir.path()});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << "it was ended: " << p.readAll().toStdString();
  EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
}

// Each folder of PATH is read once, the first time PATH names it, by name or through a link;
// what is not a folder gives nothing.
TEST(ProgramsOnPath, EachFolderIsReadOnceInTheOrderOfPath) {
  QTemporaryDir dir;
  const auto folder = [&](const char* name, std::initializer_list<const char*> programs) {
    const QString path = dir.filePath(S(name));
    EXPECT_TRUE(QDir().mkpath(path));
    for (const char* p : programs) WriteScript(path, S(p), "true\n");
    return path;
  };
  const QString a = folder("a", {"zeta", "alpha"});
  const QString b = folder("b", {"beta"});
  test::WriteBytes(b + S("/not-executable"), "text\n");
  ASSERT_TRUE(QFile::link(a, dir.filePath(S("link-to-a"))));
  test::WriteBytes(dir.filePath(S("file")), "text\n");
  const QStringList entries = {
      a,          dir.filePath(S("missing")), b, a, dir.filePath(S("link-to-a")),
      a + S("/"), dir.filePath(S("file")),    b};
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(entries.join(u':')));
  QFuture<QStringList> listing = ListProgramsOnPath();
  qputenv("PATH", path);
  listing.waitForFinished();
  EXPECT_EQ(listing.results(), (QList<QStringList>{{S("alpha"), S("zeta")}, {S("beta")}}));
}

TEST_F(Processes, FileQueries) {
  test::WriteBytes(Path("a.txt"), "abc");
  EXPECT_EQ(os.DirLookup(Path("a.txt")), u"a.txt");
  EXPECT_EQ(os.DirLookup(Path("b.txt")), u"");
  EXPECT_EQ(os.FileLength(Path("a.txt")), 3);
  EXPECT_EQ(os.FileLength(Path("b.txt")), -1);
  EXPECT_TRUE(os.DeleteFile(Path("a.txt")));
  EXPECT_FALSE(os.DeleteFile(Path("a.txt")));
}

}  // namespace
}  // namespace lanvik::platform

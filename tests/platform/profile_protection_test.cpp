// SPDX-License-Identifier: MIT
// The settings file as the user's system protects and arranges it: links, permissions, owners,
// other users' locks, and things that are not files at all.
#include "platform/ini/profile.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

namespace lanvik::platform {
namespace {

using test::ReadBytes;
using test::WriteBytes;

QByteArray Name(const QString& path) {
  return QFile::encodeName(path);
}

struct stat LinkStatus(const QString& path) {
  struct stat st {};
  ::lstat(Name(path).constData(), &st);
  return st;
}

constexpr char kBefore[] = "[S]\nK=1\n";

class ProtectedFile : public ::testing::Test {
 protected:
  ProtectedFile() { test::OpenToEveryone(dir.path()); }
  // Another user (nobody, under root) writes key A0 of section S, as a second Lanvik would.
  int OtherUserWrites() const {
    return test::RunAsOtherUser(
        QStringLiteral(LANVIK_PROFILE_WRITER),
        {path, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1")});
  }
  void Own(const QString& file, uid_t uid, gid_t gid, mode_t mode) const {
    ASSERT_EQ(::chown(Name(file).constData(), uid, gid), 0);
    ASSERT_EQ(::chmod(Name(file).constData(), mode), 0);
  }

  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
};

struct RefusedCase {
  const char* name;
  bool needsRoot;  // the case needs a file of another user's, which only root can make
  mode_t mode;
  bool ownedByTheWriter;  // else by root, with the writer's group
  mode_t folderMode;
};

LANVIK_CASE_PRINTS_ITS_NAME(RefusedCase)

const RefusedCase kRefused[] = {
    {"ReadOnlyFileOfTheWriter", false, 0444, true, 0777},
    {"FileOfAnotherUser", true, 0644, false, 0777},
    {"GroupWritableFileOfAnotherUserWhoseOwnerCannotBeKept", true, 0664, false, 0777},
    {"FolderThatCannotBeWritten", false, 0644, true, 0555},
};

class RefusedWrite : public ProtectedFile, public ::testing::WithParamInterface<RefusedCase> {};

// The file's own protection decides, as the kernel would for an open for writing: the write
// fails and the file keeps its bytes, its owner and its mode.
TEST_P(RefusedWrite, ChangesNothing) {
  const RefusedCase& c = GetParam();
  if (c.needsRoot && !test::OtherUserIsNobody()) GTEST_SKIP() << "only root can give a file away";
  WriteBytes(path, kBefore);
  const uid_t writer = test::OtherUserId();
  const uid_t owner = c.ownedByTheWriter ? writer : 0;
  Own(path, owner, writer, c.mode);
  ASSERT_EQ(::chmod(Name(dir.path()).constData(), c.folderMode), 0);
  EXPECT_EQ(OtherUserWrites(), 1);
  ::chmod(Name(dir.path()).constData(), 0777);
  EXPECT_EQ(ReadBytes(path), kBefore);
  const struct stat st = LinkStatus(path);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_mode & 07777, c.mode);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("LANVIK.INI")});
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedWrite, ::testing::ValuesIn(kRefused),
                         lanvik::test::CaseName{});

// After a start as root (through sudo, say) in the user's folder, the user still writes: the
// lock needs nothing root made, and the lock file an earlier version left goes.
TEST_F(ProtectedFile, WriteAsRootFirstNeverLocksTheUserOut) {
  const QString oldLock = path + QStringLiteral(".lock");
  WriteBytes(oldLock, "");
  ::chmod(Name(oldLock).constData(), 0644);
  ASSERT_EQ(WritePrivateProfileString(u"S", u"K", u"1", path), 1);
  Own(path, test::OtherUserId(), test::OtherUserId(), 0644);
  EXPECT_EQ(OtherUserWrites(), 0);
  EXPECT_EQ(ReadBytes(path), "[S]\nK=1\nA0=\"v0\"\n");
  EXPECT_EQ(LinkStatus(path).st_uid, test::OtherUserId());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("LANVIK.INI")});
}

// A writer that holds the lock and never lets go (stopped, say) fails this write after a
// short wait instead of hanging it, and the file stays as it was.
TEST_F(ProtectedFile, AWriterStuckOnTheLockNeverHangsAWrite) {
  WriteBytes(path, kBefore);
  QProcess holder;
  // One process holds it, so that killing it lets go.
  holder.start(QStringLiteral("sh"),
               {QStringLiteral("-c"),
                QStringLiteral("exec 9<\"$0\"; flock 9; echo held; exec sleep 60"), dir.path()});
  ASSERT_TRUE(holder.waitForReadyRead(10000));
  EXPECT_EQ(WriteProfileString(u"S", u"K", u"1", path), ProfileWrite::Unchanged)
      << "a value already stored needs no lock";
  // Nor do writes made from what the file holds (a run's lists) when it holds them already.
  const auto again = [](const StoredValues& now) {
    return std::vector<KeyWrite>{
        {QStringLiteral("S"), QStringLiteral("K"), now.Read(u"S", u"K").value_or(QString())}};
  };
  EXPECT_EQ(WriteProfileStringsFrom(again, path), ProfileWrite::Unchanged);
  EXPECT_EQ(WriteProfileString(u"S", u"K", u"2", path), ProfileWrite::Failed);
  holder.kill();
  holder.waitForFinished();
  EXPECT_EQ(ReadBytes(path), kBefore);
  EXPECT_EQ(WriteProfileString(u"S", u"K", u"2", path), ProfileWrite::Written);
}

// However many writes a writer stuck on the lock fails, one wait for the lock is left behind,
// not a thread and a descriptor for each, and that one ends when the holder lets go. Each
// failure says why.
TEST_F(ProtectedFile, AStuckWriterLeavesOneWaitBehindHoweverManyWritesItFails) {
  WriteBytes(path, kBefore);
  test::LockHolder holder(dir.path());
  ASSERT_TRUE(holder.holding());
  const int threads = test::ThreadCount(), descriptors = test::OpenDescriptors();
  for (int i = 2; i < 6; ++i) {
    const WriteOutcome outcome = WriteProfileString(u"S", u"K", QString::number(i), path);
    EXPECT_EQ(outcome, ProfileWrite::Failed);
    EXPECT_EQ(outcome.failure, (WriteFailure{WriteStep::Lock, EWOULDBLOCK}));
  }
  EXPECT_LE(test::ThreadCount(), threads + 1);
  EXPECT_LE(test::OpenDescriptors(), descriptors + 1);
  holder.LetGo();
  EXPECT_TRUE(test::WaitFor([&] { return test::ThreadCount() <= threads; }));
  EXPECT_TRUE(test::WaitFor([&] { return test::OpenDescriptors() <= descriptors; }));
  EXPECT_EQ(ReadBytes(path), kBefore);
  EXPECT_EQ(WriteProfileString(u"S", u"K", u"9", path), ProfileWrite::Written);
}

// A write that waits while the holder lets go gets the lock the wait left behind has got.
TEST_F(ProtectedFile, TheWaitLeftBehindHandsItsLockToTheNextWrite) {
  WriteBytes(path, kBefore);
  test::LockHolder holder(dir.path());
  ASSERT_TRUE(holder.holding());
  EXPECT_EQ(WriteProfileString(u"S", u"K", u"2", path), ProfileWrite::Failed);
  // The wait left behind by that write is taken up by the next one, which gets the lock when
  // the holder ends during it.
  std::thread letGo([&] { holder.LetGo(); });
  const WriteOutcome outcome = WriteProfileString(u"S", u"K", u"3", path);
  letGo.join();
  // Whether the holder ended before the write or during it, the wait left behind holds the lock
  // by then: a write that did not take it over from that wait would find the lock held for good.
  EXPECT_EQ(outcome, ProfileWrite::Written);
  EXPECT_EQ(ReadBytes(path), "[S]\nK=3\n");
}

struct WhyCase {
  const char* name;
  // Makes what the settings file meets in the folder; returns its path.
  QString (*make)(const QString& dir);
  const char16_t* value;
  WriteFailure why;
};

const WhyCase kWhys[] = {
    {"FolderMissing",
     [](const QString& d) { return d + QStringLiteral("/none/LANVIK.INI"); },
     u"1",
     {WriteStep::Lock, ENOENT}},
    {"FolderIsAFile",
     [](const QString& d) {
       WriteBytes(d + QStringLiteral("/plain"), "not a folder");
       return d + QStringLiteral("/plain/LANVIK.INI");
     },
     u"1",
     {WriteStep::Lock, ENOTDIR}},
    {"LinkLoop",
     [](const QString& d) {
       const QString p = d + QStringLiteral("/LANVIK.INI");
       ::symlink("LANVIK.INI", Name(p).constData());
       return p;
     },
     u"1",
     {WriteStep::Path, ELOOP}},
    {"FifoInItsPlace",
     [](const QString& d) {
       const QString p = d + QStringLiteral("/LANVIK.INI");
       ::mkfifo(Name(p).constData(), 0644);
       return p;
     },
     u"1",
     {WriteStep::Read, 0}},
    {"Cp932CannotHoldEmoji",
     [](const QString& d) {
       const QString p = d + QStringLiteral("/LANVIK.INI");
       WriteBytes(p, "[S]\r\nK=\x93\xfa\r\n");
       return p;
     },
     u"\U0001F600",
     {WriteStep::Encoding, EILSEQ}},
};

LANVIK_CASE_PRINTS_ITS_NAME(WhyCase)

class WhyNotWritten : public ::testing::TestWithParam<WhyCase> {};

// A write that fails says which step failed and with what errno.
TEST_P(WhyNotWritten, IsTheStepThatFailedAndItsErrno) {
  QTemporaryDir dir;
  const QString path = GetParam().make(dir.path());
  const WriteOutcome outcome = WriteProfileString(u"S", u"K", GetParam().value, path);
  EXPECT_EQ(outcome, ProfileWrite::Failed);
  EXPECT_EQ(outcome.failure, GetParam().why);
  const WriteOutcome several = WriteProfileStrings(
      {{QStringLiteral("S"), QStringLiteral("K"), QString::fromUtf16(GetParam().value)}}, path);
  EXPECT_EQ(several.failure, GetParam().why);
}

INSTANTIATE_TEST_SUITE_P(Table, WhyNotWritten, ::testing::ValuesIn(kWhys), test::CaseName{});

class LinkedFile : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString program = dir.filePath(QStringLiteral("bin"));
  QString dotfiles = dir.filePath(QStringLiteral("dotfiles"));
  QString path = program + QStringLiteral("/LANVIK.INI");
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(program));
    ASSERT_TRUE(QDir().mkpath(dotfiles));
  }
};

// A settings file kept in a dotfiles folder and linked next to the program stays a link, and
// the file it points to takes every write.
TEST_F(LinkedFile, StaysALinkAndItsTargetIsWritten) {
  const QString real = dotfiles + QStringLiteral("/lanvik.ini");
  WriteBytes(real, kBefore);
  ::chmod(Name(real).constData(), 0600);
  // A relative link to a relative link.
  ASSERT_EQ(::symlink("../dotfiles/middle", Name(path).constData()), 0);
  ASSERT_EQ(::symlink("lanvik.ini", Name(dotfiles + QStringLiteral("/middle")).constData()), 0);
  ASSERT_EQ(WritePrivateProfileString(u"S", u"K", u"2", path), 1);
  ASSERT_EQ(WritePrivateProfileString(u"S", u"J", u"3", path), 1);
  EXPECT_TRUE(S_ISLNK(LinkStatus(path).st_mode));
  EXPECT_TRUE(S_ISLNK(LinkStatus(dotfiles + QStringLiteral("/middle")).st_mode));
  EXPECT_EQ(ReadBytes(real), "[S]\nK=2\nJ=3\n");
  EXPECT_EQ(LinkStatus(real).st_mode & 07777, 0600u);
  EXPECT_EQ(QDir(program).entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList{QStringLiteral("LANVIK.INI")});
  EXPECT_EQ(QDir(dotfiles).entryList(QDir::Files | QDir::Hidden | QDir::System),
            (QStringList{QStringLiteral("lanvik.ini"), QStringLiteral("middle")}));
}

TEST_F(LinkedFile, LinkToAFileNotYetThereCreatesIt) {
  const QString real = dotfiles + QStringLiteral("/lanvik.ini");
  ASSERT_EQ(::symlink(Name(real).constData(), Name(path).constData()), 0);
  ASSERT_EQ(WritePrivateProfileString(u"S", u"K", u"1", path), 1);
  EXPECT_TRUE(S_ISLNK(LinkStatus(path).st_mode));
  EXPECT_EQ(ReadBytes(real), kBefore);
}

TEST_F(LinkedFile, LinksInALoopFailTheWrite) {
  ASSERT_EQ(::symlink("LANVIK.INI", Name(path).constData()), 0);
  EXPECT_EQ(WritePrivateProfileString(u"S", u"K", u"1", path), 0);
  EXPECT_TRUE(S_ISLNK(LinkStatus(path).st_mode));
}

// A hard-linked file is replaced under the name Lanvik was given, which keeps the write safe
// from a crash; the other name keeps the file as it was.
TEST_F(LinkedFile, HardLinkedFileIsReplacedUnderItsOwnName) {
  const QString other = dotfiles + QStringLiteral("/lanvik.ini");
  WriteBytes(path, kBefore);
  ASSERT_EQ(::link(Name(path).constData(), Name(other).constData()), 0);
  ASSERT_EQ(WritePrivateProfileString(u"S", u"K", u"2", path), 1);
  EXPECT_EQ(ReadBytes(path), "[S]\nK=2\n");
  EXPECT_EQ(ReadBytes(other), kBefore);
}

struct OddCase {
  const char* name;
  std::function<void(const QString& path)> make;
};

LANVIK_CASE_PRINTS_ITS_NAME(OddCase)

const OddCase kOdd[] = {
    {"Fifo", [](const QString& p) { ASSERT_EQ(::mkfifo(Name(p).constData(), 0644), 0); }},
    {"Folder", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }},
    {"LinkToADevice",
     [](const QString& p) { ASSERT_EQ(::symlink("/dev/null", Name(p).constData()), 0); }},
    {"LinkToAFifo",
     [](const QString& p) {
       ASSERT_EQ(::mkfifo(Name(p + QStringLiteral(".fifo")).constData(), 0644), 0);
       ASSERT_EQ(::symlink(Name(p + QStringLiteral(".fifo")).constData(), Name(p).constData()), 0);
     }},
};

class OddFile : public ::testing::TestWithParam<OddCase> {};

// Something that is not a regular file in the settings file's place is one that cannot be read
// or written: reads give the defaults at once, writes fail, and it stays as it was.
TEST_P(OddFile, IsNeitherReadNorWrittenAndNothingBlocks) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  GetParam().make(path);
  const struct stat before = LinkStatus(path);
  QString buffer;
  EXPECT_EQ(GetPrivateProfileString(u"COMMON", u"TOP", u"0", buffer, 10, path), 1);
  EXPECT_EQ(buffer, u"0");
  EXPECT_EQ(WriteProfileString(u"COMMON", u"TOP", u"5", path), ProfileWrite::Failed);
  EXPECT_EQ(WriteProfileStrings(
                {{QStringLiteral("COMMON"), QStringLiteral("TOP"), QStringLiteral("5")}}, path),
            ProfileWrite::Failed);
  const struct stat after = LinkStatus(path);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mode, before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(Table, OddFile, ::testing::ValuesIn(kOdd), lanvik::test::CaseName{});

// A backup or sync tool that compares times sees every write: the file carries the time it was
// written, and an edit by another program at once after it is still read.
TEST(WrittenFile, CarriesTheRealTimeOfTheWrite) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  WriteBytes(path, kBefore);
  timespec before{};
  ::clock_gettime(CLOCK_REALTIME, &before);
  ASSERT_EQ(WritePrivateProfileString(u"S", u"K", u"2", path), 1);
  const struct stat st = LinkStatus(path);
  EXPECT_GE(st.st_mtim.tv_sec, before.tv_sec - 1) << "stamped back in time";
  QString buffer;
  ASSERT_EQ(GetPrivateProfileString(u"S", u"K", u"", buffer, 255, path), 1);
  WriteBytes(path, "[S]\nK=3\n");  // the same size, within the same clock tick
  EXPECT_EQ(GetPrivateProfileString(u"S", u"K", u"", buffer, 255, path), 1);
  EXPECT_EQ(buffer, u"3");
}

}  // namespace
}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
// Settings files edited by another program that sets the modification time back: on a file
// system whose times have whole seconds (ext4 with small inodes, as older installations and some
// USB sticks have), which the test makes in an image and mounts as root, and on one with finer
// times. And files younger than a tick of their times, read again.
#include "platform/ini/file_cache.h"
#include "platform/ini/profile.h"
#include "support/files.h"
#include "support/printers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <latch>
#include <thread>
#include <vector>

namespace lanvik::platform {
namespace {

bool RunTool(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p.start(program, arguments);
  return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Waits until the condition holds, at most `seconds`: whether it did.
template <typename Condition>
bool WaitUntil(Condition condition, int seconds) {
  QDeadlineTimer deadline(seconds * 1000);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}

// Whether this process still has a file under the folder open (the releaser of replaced files
// lets them go on a thread of its own, a moment after the write).
bool HoldsAFileUnder(const QString& folder) {
  const QDir fds(QStringLiteral("/proc/self/fd"));
  for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
    const QString target = QFile::symLinkTarget(fds.filePath(fd));
    if (target == folder || target.startsWith(folder + u'/')) return true;
  }
  return false;
}

// A file system with whole-second times, made in an image on a loop device and mounted: as
// root only. Whatever the test did, the mount and the loop device go at its end.
class OneSecondTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    if (::geteuid() != 0)
      GTEST_SKIP() << "only root can mount a file system with 1-second times here";
    const QString image = tmp_.filePath(QStringLiteral("times.img"));
    const QString mount = tmp_.filePath(QStringLiteral("mnt"));
    QFile file(image);
    ASSERT_TRUE(QDir().mkpath(mount) && file.open(QIODevice::WriteOnly) && file.resize(8 << 20));
    file.close();
    ASSERT_TRUE(
        RunTool(QStringLiteral("mkfs.ext4"), {QStringLiteral("-q"), QStringLiteral("-F"),
                                              QStringLiteral("-I"), QStringLiteral("128"), image}));
    QProcess losetup;
    losetup.start(QStringLiteral("losetup"),
                  {QStringLiteral("--find"), QStringLiteral("--show"), image});
    if (!losetup.waitForFinished(60000) || losetup.exitCode() != 0)
      GTEST_SKIP() << "no loop device to mount a file system with 1-second times: "
                   << losetup.readAllStandardError().toStdString();
    loop_ = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
    if (!RunTool(QStringLiteral("mount"), {loop_, mount}))
      GTEST_SKIP() << "the file system with 1-second times could not be mounted on " +
                          loop_.toStdString();
    mounted_ = mount;
    dir_ = mount;
  }
  void TearDown() override {
    if (!mounted_.isEmpty()) {
      // Unmounted once this process lets go of its files there; tried again while the system
      // holds it a moment longer; at last detached, to go when nothing uses it any more.
      EXPECT_TRUE(WaitUntil([&] { return !HoldsAFileUnder(mounted_); }, 10))
          << "a file under the mount is still open";
      const bool unmounted =
          WaitUntil([&] { return RunTool(QStringLiteral("umount"), {mounted_}); }, 10);
      if (!unmounted) (void)RunTool(QStringLiteral("umount"), {QStringLiteral("-l"), mounted_});
      EXPECT_TRUE(unmounted) << "the file system was busy: detached lazily";
    }
    if (!loop_.isEmpty()) (void)RunTool(QStringLiteral("losetup"), {QStringLiteral("-d"), loop_});
  }

  QTemporaryDir tmp_;
  QString dir_;
  QString mounted_;
  QString loop_;
};

timespec StatusTime(const QString& path) {
  struct stat st {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
  return st.st_ctim;
}

// Another program's edit: four bytes rewritten in place, the modification time set back.
void EditInPlace(const QString& path, qsizetype at, const char (&four)[5], const timespec& time) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, four, 4, at), 4);
  ASSERT_EQ(::close(fd), 0);
  const timespec times[2] = {time, time};
  ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
}

QString Read(const QString& path, QStringView key) {
  QString buffer;
  const int n = GetPrivateProfileString(u"S", key, u"", buffer, 255, path);
  return buffer.left(n);
}

TEST_F(OneSecondTimes, TwoEditsInOneSecondThatSetTheTimeBackAreBothSeen) {
  const QString ini = dir_ + QStringLiteral("/LANVIK.INI");
  const QByteArray start = "[S]\nK=aaaa\nL=1\n";
  const qsizetype value = start.indexOf("aaaa");
  timespec old{};
  ::clock_gettime(CLOCK_REALTIME, &old);
  old.tv_sec -= 3600;
  old.tv_nsec = 0;
  // Both edits must fall into one second of the file's times, which a few tries make sure of.
  for (int attempt = 0; attempt < 5; ++attempt) {
    test::WriteBytes(ini, start);
    const timespec times[2] = {old, old};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(ini).constData(), times, 0), 0);
    // From early in a second on (the kernel stamps files with a clock a few ticks behind).
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec next{now.tv_sec + 1, 100'000'000};
    while (::clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &next, nullptr) != 0) {
    }
    EditInPlace(ini, value, "bbbb", old);
    const timespec first = StatusTime(ini);
    ASSERT_EQ(Read(ini, u"K"), QStringLiteral("bbbb"));
    EditInPlace(ini, value, "cccc", old);
    const timespec second = StatusTime(ini);
    if (first.tv_sec != second.tv_sec || first.tv_nsec != second.tv_nsec)
      continue;  // the second edit came a second later
    EXPECT_EQ(Read(ini, u"K"), QStringLiteral("cccc"));
    // A write of another key keeps the other program's edit.
    ASSERT_EQ(WriteProfileString(u"S", u"L", u"2", ini), ProfileWrite::Written);
    EXPECT_EQ(test::ReadBytes(ini), QByteArray("[S]\nK=cccc\nL=2\n"));
    return;
  }
  FAIL() << "no two edits fell within one second of the file's times";
}

// A file last changed long enough ago is taken from the cache while its status is unchanged;
// an edit to as many bytes that sets the modification time back leaves it all as it was but the
// status time, which nobody can set: the edit is seen.
TEST(SettledFile, AnEditThatPutsTheTimeBackIsSeen) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("LANVIK.INI"));
  test::WriteBytes(ini, "[S]\nK=aaaa\n");
  timespec old{};
  ::clock_gettime(CLOCK_REALTIME, &old);
  old.tv_sec -= 3600;
  const timespec times[2] = {old, old};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(ini).constData(), times, 0), 0);
  // Older than a tick of the file's times (50 ms for fine times, two seconds for coarse ones).
  const timespec changed = StatusTime(ini);
  const bool fine = changed.tv_nsec % 1000000 != 0;
  const auto settled = [&] {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long ms =
        (now.tv_sec - changed.tv_sec) * 1000LL + (now.tv_nsec - changed.tv_nsec) / 1000000;
    return ms > (fine ? 200 : 2500);
  };
  ASSERT_TRUE(WaitUntil(settled, 10));
  ASSERT_EQ(Read(ini, u"K"), QStringLiteral("aaaa"));
  EditInPlace(ini, 6, "bbbb", old);
  EXPECT_EQ(Read(ini, u"K"), QStringLiteral("bbbb"));
}

// A file younger than a tick of its times is read again at every access; unchanged, it keeps
// the text already parsed, and changed (the same size), it is parsed anew.
TEST(YoungFile, ReadAgainKeepsItsTextUntilItsBytesChange) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("LANVIK.INI"));
  test::WriteBytes(ini, "[S]\nK=aaaa\n");
  // Asked for whole: a machine slow enough to let the file settle before a read would have it
  // read by its sections, which holds no whole text to compare.
  const std::shared_ptr<const IniText> first = Load(ini, Read::Whole).text;
  ASSERT_TRUE(first);
  EXPECT_EQ(Load(ini, Read::Whole).text, first);
  test::WriteBytes(ini, "[S]\nK=bbbb\n");
  const std::shared_ptr<const IniText> edited = Load(ini, Read::Whole).text;
  ASSERT_TRUE(edited);
  EXPECT_NE(edited, first);
  EXPECT_EQ(edited->Value(u"S", u"K"), QStringLiteral("bbbb"));
}

// Reads of one file at once (the read-ahead at start-up and the window's first read) read it
// once: they all get the one reading. A slow machine may make the file settled before the first
// read, which then holds its headers rather than its whole text: the same, once, for every one.
TEST(YoungFile, ReadsAtOnceReadItOnce) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("LANVIK.INI"));
  QByteArray bytes = "[COMMON]\nTOP=0\n";
  while (bytes.size() < (16 << 20)) bytes += "[S" + QByteArray::number(bytes.size()) + "]\nK=v\n";
  test::WriteBytes(ini, bytes);
  constexpr int kReaders = 8;
  std::vector<std::shared_ptr<const IniReading>> readings(kReaders);
  std::latch start(kReaders);
  std::vector<std::thread> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.emplace_back([&, i] {
      start.arrive_and_wait();
      readings[static_cast<size_t>(i)] = Load(ini).reading;
    });
  }
  for (std::thread& t : readers) t.join();
  for (const auto& reading : readings) {
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading, readings[0]);
  }
}

}  // namespace
}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
// Settings files on a file system whose times have whole seconds (ext4 with small inodes, as
// older installations and some USB sticks have), edited by another program that sets the
// modification time back. As root the test makes such a file system in an image and mounts it;
// elsewhere it runs the same edits in the temporary folder, whose times are finer. And files
// younger than a tick of their times, read again.
#include "platform/ini/file_cache.h"
#include "platform/ini/profile.h"
#include "support/files.h"
#include "support/printers.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <iostream>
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

class OneSecondTimes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    dir_ = tmp_.path();
    if (::geteuid() == 0) {
      const QString image = tmp_.filePath(QStringLiteral("times.img"));
      const QString mount = tmp_.filePath(QStringLiteral("mnt"));
      QFile file(image);
      if (QDir().mkpath(mount) && file.open(QIODevice::WriteOnly) && file.resize(8 << 20)) {
        file.close();
        if (RunTool(QStringLiteral("mkfs.ext4"),
                    {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-I"),
                     QStringLiteral("128"), image}) &&
            RunTool(QStringLiteral("mount"),
                    {QStringLiteral("-o"), QStringLiteral("loop"), image, mount})) {
          mounted_ = mount;
          dir_ = mount;
        }
      }
    }
    if (mounted_.isEmpty())
      std::cerr << "No file system with 1-second times could be mounted (that needs root and a "
                   "loop device): the edits run in the temporary folder, whose times are finer.\n";
  }
  void TearDown() override {
    if (!mounted_.isEmpty()) {
      EXPECT_TRUE(RunTool(QStringLiteral("umount"), {mounted_}));
    }
  }

  QTemporaryDir tmp_;
  QString dir_;
  QString mounted_;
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
    if (!mounted_.isEmpty() && (first.tv_sec != second.tv_sec || first.tv_nsec != second.tv_nsec))
      continue;  // the second edit came a second later
    EXPECT_EQ(Read(ini, u"K"), QStringLiteral("cccc"));
    // A write of another key keeps the other program's edit.
    ASSERT_EQ(WriteProfileString(u"S", u"L", u"2", ini), ProfileWrite::Written);
    EXPECT_EQ(test::ReadBytes(ini), QByteArray("[S]\nK=cccc\nL=2\n"));
    return;
  }
  FAIL() << "no two edits fell within one second of the file's times";
}

// A file younger than a tick of its times is read again at every access; unchanged, it keeps
// the text already parsed, and changed (the same size), it is parsed anew.
TEST(YoungFile, ReadAgainKeepsItsTextUntilItsBytesChange) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("LANVIK.INI"));
  test::WriteBytes(ini, "[S]\nK=aaaa\n");
  const std::shared_ptr<const IniText> first = Load(ini).text;
  ASSERT_TRUE(first);
  EXPECT_EQ(Load(ini).text, first);
  test::WriteBytes(ini, "[S]\nK=bbbb\n");
  const std::shared_ptr<const IniText> edited = Load(ini).text;
  ASSERT_TRUE(edited);
  EXPECT_NE(edited, first);
  EXPECT_EQ(edited->Value(u"S", u"K"), QStringLiteral("bbbb"));
}

// Reads of one file at once (the read-ahead at start-up and the window's first read) read it
// once: they all get the one text.
TEST(YoungFile, ReadsAtOnceReadItOnce) {
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("LANVIK.INI"));
  QByteArray bytes = "[COMMON]\nTOP=0\n";
  while (bytes.size() < (16 << 20)) bytes += "[S" + QByteArray::number(bytes.size()) + "]\nK=v\n";
  test::WriteBytes(ini, bytes);
  constexpr int kReaders = 8;
  std::vector<std::shared_ptr<const IniText>> texts(kReaders);
  std::latch start(kReaders);
  std::vector<std::thread> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.emplace_back([&, i] {
      start.arrive_and_wait();
      texts[static_cast<size_t>(i)] = Load(ini).text;
    });
  }
  for (std::thread& t : readers) t.join();
  for (const auto& text : texts) {
    ASSERT_TRUE(text);
    EXPECT_EQ(text, texts[0]);
  }
}

}  // namespace
}  // namespace lanvik::platform

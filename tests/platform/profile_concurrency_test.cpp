// SPDX-License-Identifier: MIT
// The settings file against writers that are killed at random moments, and against two writers
// at once.
#include "platform/ini/ini_text.h"
#include "platform/ini/profile.h"
#include "support/files.h"
#include "support/printers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <random>
#include <thread>
#include <vector>

namespace lanvik::platform {
namespace {

QProcess* StartWriter(const QString& path, const char* prefix, int keys, int count) {
  auto* p = new QProcess;
  p->setProcessChannelMode(QProcess::ForwardedChannels);
  p->start(QStringLiteral(LANVIK_PROFILE_WRITER),
           {path, QString::fromLatin1(prefix), QString::number(keys), QString::number(count)});
  return p;
}

QStringList Temporaries(const QTemporaryDir& dir) {
  return QDir(dir.path())
      .entryList({QStringLiteral("LANVIK.INI.tmp-*")}, QDir::Files | QDir::Hidden);
}

TEST(KilledWriter, LeavesACompleteFileEveryTime) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  // How long a writer takes here from its start to its first write sets the range of the
  // random moments, so that the kills land while it writes on a fast machine and a slow one.
  QElapsedTimer started;
  started.start();
  {
    std::unique_ptr<QProcess> first(StartWriter(path, "K", 10, -1));
    ASSERT_TRUE(first->waitForStarted(10000));
    while (!QFile::exists(path) && started.elapsed() < 10000) QThread::usleep(200);
    first->kill();
    ASSERT_TRUE(first->waitForFinished(10000));
  }
  const int firstWriteMicros = static_cast<int>(started.nsecsElapsed() / 1000);
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> micros(0, 3 * firstWriteMicros);
  // Each line is the header or one key of the ten, holding a value once written to that key.
  const QRegularExpression line(QStringLiteral(R"re(^(\[S\]|K(\d)="v(\d+)")$)re"));
  QByteArray previous = test::ReadBytes(path);
  int changedByARound = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::unique_ptr<QProcess> writer(StartWriter(path, "K", 10, -1));
    ASSERT_TRUE(writer->waitForStarted(10000));
    QThread::usleep(static_cast<unsigned long>(micros(random)));
    writer->kill();  // SIGKILL
    ASSERT_TRUE(writer->waitForFinished(10000));

    const QByteArray bytes = test::ReadBytes(path);
    if (bytes != previous) ++changedByARound;
    previous = bytes;
    ASSERT_TRUE(bytes.endsWith('\n')) << bytes.toStdString();
    for (const QByteArray& l : bytes.chopped(1).split('\n')) {
      const QRegularExpressionMatch m = line.match(QString::fromLatin1(l));
      ASSERT_TRUE(m.hasMatch()) << "a line no writer wrote: " << l.toStdString();
      if (!m.captured(2).isEmpty()) {
        EXPECT_EQ(m.captured(3).toLong() % 10, m.captured(2).toInt()) << l.toStdString();
      }
    }
    EXPECT_TRUE(IniText(bytes).Value(u"S", u"K0").has_value());
  }
  EXPECT_GT(changedByARound, 50) << "the kills must land while the writers write";
  // A temporary file left by a killed writer goes with the first write of the next process
  // (this one): a value no writer wrote, since a write that changes nothing does not touch the
  // folder.
  ASSERT_EQ(WritePrivateProfileString(u"S", u"K0", u"\"last\"", path), 1);
  EXPECT_TRUE(Temporaries(dir).isEmpty()) << Temporaries(dir).join(u' ').toStdString();
}

TEST(TwoWriters, LoseNoKey) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  constexpr int kKeys = 2000;
  std::unique_ptr<QProcess> a(StartWriter(path, "A", kKeys, kKeys));
  std::unique_ptr<QProcess> b(StartWriter(path, "B", kKeys, kKeys));
  ASSERT_TRUE(a->waitForFinished(120000));
  ASSERT_TRUE(b->waitForFinished(120000));
  EXPECT_EQ(a->exitCode(), 0);
  EXPECT_EQ(b->exitCode(), 0);
  const IniText text(test::ReadBytes(path));
  int present = 0;
  for (const char* prefix : {"A", "B"}) {
    for (int i = 0; i < kKeys; ++i) {
      const auto value = text.Value(u"S", QString::fromLatin1(prefix) + QString::number(i));
      if (value == QStringLiteral("\"v%1\"").arg(i)) ++present;
    }
  }
  EXPECT_EQ(present, 2 * kKeys);
}

// Threads of one process that wait for the folder's lock at the same time, behind another
// process that holds it and then among themselves: the wait on the lock is shared by them, and
// whichever takes the lock it got is the only one that writes; the others wait on. Each thread
// writes keys of its own, and a write that failed for want of the lock is given again, as the
// window does: every key is there at the end.
TEST(ThreadsOfOneProcess, WaitingForTheLockTogetherLoseNoKey) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  constexpr int kThreads = 8;
  constexpr int kWrites = 40;
  test::LockHolder holder(dir.path());
  ASSERT_TRUE(holder.holding());
  std::atomic<int> otherFailures = 0;
  std::latch started(kThreads + 1);
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      started.arrive_and_wait();
      for (int i = 0; i < kWrites; ++i) {
        const QString key = QStringLiteral("T%1_%2").arg(t).arg(i);
        for (;;) {
          const WriteOutcome outcome = WriteProfileString(u"S", key, QString::number(i), path);
          if (outcome.stored()) break;
          if (outcome.failure.step != WriteStep::Lock) {
            ++otherFailures;
            break;
          }
        }
      }
    });
  }
  started.arrive_and_wait();
  holder.LetGo();
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(otherFailures, 0);
  const IniText text(test::ReadBytes(path));
  QStringList lost;
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kWrites; ++i) {
      const QString key = QStringLiteral("T%1_%2").arg(t).arg(i);
      if (text.Value(u"S", key) != QString::number(i)) lost << key;
    }
  }
  EXPECT_TRUE(lost.isEmpty()) << lost.size() << " keys lost: " << lost.join(u' ').toStdString();
}

// Threads of one process share the files last read: readers of the file and of the files a
// writer hands on, which take over the readers' lines and index of sections, each see either
// the old value or the new one, and every other section as it was.
TEST(ReadersAndAWriter, InOneProcessSeeWholeValues) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  constexpr int kSections = 200;
  QByteArray bytes = "[W]\nK=0\n";
  for (int i = 0; i < kSections; ++i) bytes += "[S" + QByteArray::number(i) + "]\nK=v\n";
  test::WriteBytes(path, bytes);
  constexpr int kWrites = 100;
  std::atomic<bool> done = false;
  std::atomic<int> wrong = 0;
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&, r] {
      std::mt19937 random(static_cast<unsigned>(r));
      int last = 0;
      while (!done) {
        QString buffer;
        // Sections not yet looked at, found (and indexed) while the writer hands files on.
        const QString section = QStringLiteral("S%1").arg(random() % kSections);
        if (GetPrivateProfileString(section, u"K", u"", buffer, 16, path) != 1 || buffer != u"v")
          ++wrong;
        (void)GetPrivateProfileString(u"W", u"K", u"", buffer, 16, path);
        const int seen = buffer.toInt();
        if (seen < last) ++wrong;  // a value older than one already seen
        last = seen;
      }
    });
  }
  for (int i = 1; i <= kWrites; ++i) {
    if (WriteProfileString(u"W", u"K", QString::number(i), path) != ProfileWrite::Written) {
      ADD_FAILURE() << "write " << i << " failed";
      break;
    }
  }
  done = true;
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(wrong, 0);
  QString buffer;
  EXPECT_EQ(GetPrivateProfileString(u"W", u"K", u"", buffer, 16, path), 3);
  EXPECT_EQ(buffer, QString::number(kWrites));
}

}  // namespace
}  // namespace lanvik::platform

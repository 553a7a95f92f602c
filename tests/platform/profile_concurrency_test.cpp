// The settings file against writers that are killed at random moments, and against two writers
// at once.
#include "platform/ini_text.h"
#include "platform/profile.h"
#include "support/files.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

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
  std::mt19937 random(20261220);
  std::uniform_int_distribution<int> micros(0, 12000);
  // Each line is the header or one key of the ten, holding a value once written to that key.
  const QRegularExpression line(QStringLiteral(R"re(^(\[S\]|K(\d)="v(\d+)")$)re"));
  int killedAfterWrites = 0;
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::unique_ptr<QProcess> writer(StartWriter(path, "K", 10, -1));
    ASSERT_TRUE(writer->waitForStarted(10000));
    QThread::usleep(static_cast<unsigned long>(micros(random)));
    writer->kill();  // SIGKILL
    ASSERT_TRUE(writer->waitForFinished(10000));

    const QByteArray bytes = test::ReadBytes(path);
    if (bytes.isEmpty()) continue;  // killed before its first write
    ++killedAfterWrites;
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
  EXPECT_GT(killedAfterWrites, 100) << "most kills must land while writing";
  // A temporary file left by a killed writer goes with the next write: one with a value no
  // writer wrote, since a write that changes nothing does not touch the folder.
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

}  // namespace
}  // namespace lanvik::platform

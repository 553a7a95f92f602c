// SPDX-License-Identifier: MIT
// How a settings file is read, against the results observed from the Windows profile functions
// on real files (data/profile-read-cases.json), plus what the observations do not cover.
#include "platform/ini/profile.h"
#include "platform/system/codec.h"
#include "support/cases.h"
#include "support/files.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <thread>

namespace lanvik::platform {
namespace {

struct ReadOp {
  QByteArray section, key, defaultValue;  // CP932 bytes
  bool nullDefault = false;
  int size = 0;
  int ret = 0;
  QByteArray buf;
};

struct ReadCase {
  std::string name;
  std::string about;
  bool exists = false;
  QByteArray initial;
  std::vector<ReadOp> ops;
};

// Bytes as the data escapes them: \\ \r \n \t \xHH, everything else as itself.
QByteArray Unescape(const QString& text) {
  const QByteArray s = text.toLatin1();
  QByteArray out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out.append(s[i]);
      continue;
    }
    const char c = s[++i];
    if (c == 'r')
      out.append('\r');
    else if (c == 'n')
      out.append('\n');
    else if (c == 't')
      out.append('\t');
    else if (c == 'x') {
      out.append(static_cast<char>(s.mid(i + 1, 2).toInt(nullptr, 16)));
      i += 2;
    } else
      out.append(c);
  }
  return out;
}

std::vector<ReadCase> LoadCases() {
  QFile f(QStringLiteral(LANVIK_TEST_DATA "/profile-read-cases.json"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  std::vector<ReadCase> cases;
  for (const QJsonValue c : QJsonDocument::fromJson(f.readAll()).object()[u"cases"].toArray()) {
    const QJsonObject o = c.toObject();
    ReadCase rc;
    rc.name = o[u"name"].toString().toStdString();
    rc.about = o[u"about"].toString().toStdString();
    const QJsonObject initial = o[u"initial"].toObject();
    rc.exists = initial[u"exists"].toBool();
    rc.initial = QByteArray::fromBase64(initial[u"b64"].toString().toLatin1());
    for (const QJsonValue opv : o[u"ops"].toArray()) {
      const QJsonObject op = opv.toObject();
      const QJsonObject result = op[u"result"].toObject();
      ReadOp r;
      r.section = Unescape(op[u"section"].toString());
      r.key = Unescape(op[u"key"].toString());
      r.nullDefault = op[u"default"].isNull();
      r.defaultValue = Unescape(op[u"default"].toString());
      r.size = op[u"size"].toInt();
      r.ret = result[u"ret"].toInt();
      r.buf = Unescape(result[u"buf"].toString());
      rc.ops.push_back(r);
    }
    cases.push_back(rc);
  }
  return cases;
}

QString FromCp932(const QByteArray& bytes) {
  return Decode(bytes, FileEncoding::Cp932);
}

LANVIK_CASE_PRINTS_ITS_NAME(ReadCase)

class ObservedRead : public ::testing::TestWithParam<ReadCase> {
 protected:
  QTemporaryDir dir;
};

void ExpectObservedReads(const ReadCase& c, const QString& path) {
  // Three times: the first reads of a section look through it, later ones use its index.
  for (int pass = 0; pass < 3; ++pass) {
    for (const ReadOp& op : c.ops) {
      SCOPED_TRACE("pass " + std::to_string(pass) + " section '" + op.section.toStdString() +
                   "' key '" + op.key.toStdString() + "'");
      QString buffer = QStringLiteral("left over");
      const int ret = GetPrivateProfileString(
          FromCp932(op.section), FromCp932(op.key),
          op.nullDefault ? QStringView() : FromCp932(op.defaultValue), buffer, op.size, path);
      // The reference counts bytes of its code page; Lanvik counts characters.
      const QString expected = FromCp932(op.buf);
      EXPECT_EQ(ret, expected.toUcs4().size());
      if (op.buf == expected.toLatin1()) {
        EXPECT_EQ(ret, op.ret);
      }
      EXPECT_EQ(buffer.left(ret), expected);
    }
  }
}

TEST_P(ObservedRead, MatchesTheWindowsProfileFunctions) {
  const ReadCase& c = GetParam();
  const QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  if (c.exists) test::WriteBytes(path, c.initial);
  ExpectObservedReads(c, path);
  EXPECT_EQ(QFile::exists(path), c.exists) << "a read never creates the file";
}

// A start reads the file ahead and finds all its headers first; the reads then find the same.
TEST_P(ObservedRead, MatchesAfterTheFileIsReadAhead) {
  const ReadCase& c = GetParam();
  const QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  if (c.exists) test::WriteBytes(path, c.initial);
  ReadProfileAhead(path);
  ExpectObservedReads(c, path);
  EXPECT_EQ(QFile::exists(path), c.exists) << "reading ahead never creates the file";
}

INSTANTIATE_TEST_SUITE_P(Reference, ObservedRead, ::testing::ValuesIn(LoadCases()),
                         lanvik::test::CaseName{});

// The same reads of files nobody has written for a while, as a start finds its file: then each
// section is read from the file as it is asked for. Written all at once, to wait once.
TEST(ObservedReadOfSettledFiles, MatchesTheWindowsProfileFunctions) {
  const QTemporaryDir dir;
  const std::vector<ReadCase> cases = LoadCases();
  const auto pathOf = [&](size_t i) { return dir.filePath(QStringLiteral("%1.INI").arg(i)); };
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].exists) test::WriteBytes(pathOf(i), cases[i].initial);
  }
  // Older than a tick of the file times (50 ms where they are finer than a millisecond).
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ExpectObservedReads(cases[i], pathOf(i));
  }
}

// Without its data the table above would run no case at all and pass.
TEST(ObservedReadData, IsThere) {
  ASSERT_TRUE(QFile::exists(QStringLiteral(LANVIK_TEST_DATA "/profile-read-cases.json")))
      << "the observed read cases are missing: " << LANVIK_TEST_DATA "/profile-read-cases.json";
  EXPECT_EQ(LoadCases().size(), 46u) << "the observed read cases are not all there";
}

// What the observations leave out.
class ProfileRead : public ::testing::Test {
 protected:
  QString Read(QStringView section, QStringView key, int size = 255) {
    QString buffer;
    const int n = GetPrivateProfileString(section, key, u"DEF", buffer, size, path);
    return buffer.left(n);
  }
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
};

TEST_F(ProfileRead, FoldsLettersBeyondAscii) {
  test::WriteBytes(path, "[\xC3\x89T\xC3\x89]\nK=1\n");  // ÉTÉ in UTF-8
  EXPECT_EQ(Read(u"été", u"k"), u"1");
}

TEST_F(ProfileRead, CountsCharactersNotBytes) {
  test::WriteBytes(path, QStringLiteral("[S]\nK=\"日本語の値\"\n").toUtf8());
  EXPECT_EQ(Read(u"S", u"K", 4), u"日本語");
}

TEST_F(ProfileRead, ANulEndsTheValue) {
  test::WriteBytes(path, QByteArray("[S]\nK=ab\0cd\nJ=2\n", 16));
  EXPECT_EQ(Read(u"S", u"K"), u"ab");
  EXPECT_EQ(Read(u"S", u"J"), u"2");
}

TEST_F(ProfileRead, SeesAnotherProgramsEditBetweenTwoReads) {
  test::WriteBytes(path, "[S]\nK=1\n");
  EXPECT_EQ(Read(u"S", u"K"), u"1");
  test::WriteBytes(path, "[S]\nK=2\n");  // same size, possibly the same modification time
  EXPECT_EQ(Read(u"S", u"K"), u"2");
  QFile::remove(path);
  EXPECT_EQ(Read(u"S", u"K"), u"DEF");
}

// While a SteadyReads lives, the reads take the file's status once: another program's edit
// meanwhile is seen once it ends (a file older than the file times' tick is not read again
// until its status changes), and this process's own writes are seen at once.
struct SteadyCase {
  const char* name;
  QByteArray before;  // empty: no file
  enum { OwnWrite, OtherProgramsEdit, OtherProgramRemoves } meanwhile;
  const char* first;   // the read before it
  const char* inside;  // the read after it, while the reads are steady
  const char* after;   // the read once they are no more
};

void PrintTo(const SteadyCase& c, std::ostream* os) {
  *os << c.name;
}

class SteadyRead : public ProfileRead, public ::testing::WithParamInterface<SteadyCase> {};

TEST_P(SteadyRead, SeesOwnWritesAtOnceAndOthersAfter) {
  const SteadyCase& c = GetParam();
  if (!c.before.isEmpty()) {
    test::WriteBytes(path, c.before);
    // Older than the tick of the file times: its status alone proves it unchanged.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  {
    const SteadyReads steady;
    EXPECT_EQ(Read(u"S", u"K"), QString::fromUtf8(c.first));
    switch (c.meanwhile) {
      case SteadyCase::OwnWrite:
        ASSERT_EQ(WritePrivateProfileString(u"S", u"K", u"2", path), 1);
        break;
      case SteadyCase::OtherProgramsEdit:
        test::WriteBytes(path, "[S]\nK=22\n");
        break;
      case SteadyCase::OtherProgramRemoves:
        ASSERT_TRUE(QFile::remove(path));
        break;
    }
    EXPECT_EQ(Read(u"S", u"K"), QString::fromUtf8(c.inside));
  }
  EXPECT_EQ(Read(u"S", u"K"), QString::fromUtf8(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SteadyRead,
    ::testing::Values(SteadyCase{"OwnWrite", "[S]\nK=1\n", SteadyCase::OwnWrite, "1", "2", "2"},
                      SteadyCase{"OwnWriteMakesTheFile", "", SteadyCase::OwnWrite, "DEF", "2", "2"},
                      SteadyCase{"OtherProgramsEdit", "[S]\nK=1\n", SteadyCase::OtherProgramsEdit,
                                 "1", "1", "22"},
                      SteadyCase{"OtherProgramRemoves", "[S]\nK=1\n",
                                 SteadyCase::OtherProgramRemoves, "1", "1", "DEF"}),
    [](const ::testing::TestParamInfo<SteadyCase>& info) { return std::string(info.param.name); });

TEST_F(ProfileRead, GarbageReadsAsDefaults) {
  QByteArray garbage;
  for (int i = 0; i < 70000; ++i) garbage.append(static_cast<char>((i * 7919) % 256));
  garbage.append(QByteArray(200000, 'x'));  // a very long line without a line end
  test::WriteBytes(path, garbage);
  EXPECT_EQ(Read(u"COMMON", u"TOP"), u"DEF");
}

}  // namespace
}  // namespace lanvik::platform

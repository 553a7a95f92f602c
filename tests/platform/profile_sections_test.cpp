// SPDX-License-Identifier: MIT
// A settings file nobody has written for a while is known by its section headers, and each
// section is read from the file when it is first asked for: what the reads find must be what a
// read of the whole file finds, a write must still keep every other byte, and a change of the
// file since its headers were found must be seen.
#include "platform/ini/file_cache.h"
#include "platform/ini/ini_sections.h"
#include "platform/ini/profile.h"
#include "support/cases.h"
#include "support/files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lanvik::platform {
namespace {

using namespace std::chrono_literals;

// Until the files written are older than a tick of the file times (50 ms where the times are
// finer than a millisecond), as files nobody is writing.
void Settle() {
  std::this_thread::sleep_for(150ms);
}

// What the file holds by the reads, as the reads of the cache find it.
const IniSections* HeldBySections(const QString& path) {
  return dynamic_cast<const IniSections*>(Load(path).reading.get());
}

// A long file whose lines cross the pieces it is looked through in: sections of lines of many
// lengths, CRLF line ends, one line of 200 KB, and blanks before some headers.
QByteArray LongFile() {
  QByteArray bytes = "[COMMON]\r\nTOP=1\r\n";
  for (int i = 0; i < 3000; ++i) {
    bytes += (i % 7 == 0 ? " \t[S" : "[S") + QByteArray::number(i) + "]\r\n";
    bytes += "K=" + QByteArray(i % 97 * 13, 'x') + QByteArray::number(i) + "\r\n";
    if (i == 1500) bytes += "LONG=" + QByteArray(200000, 'y') + "\r\n";
    bytes += "J=\"値" + QByteArray::number(i) + "\"\r\n";
  }
  return bytes;
}

// A section A whose one long line ends where `tail` begins, at byte `at`: the file is looked
// through in pieces of 64 KB, and the first ends at byte 65536.
QByteArray Across(qsizetype at, const QByteArray& tail) {
  return "[A]\nP=" + QByteArray(at - 6, 'x') + tail;
}

// Every key of every section of the long file, and a few that are not there.
std::vector<std::pair<std::u16string, std::u16string>> LongFileReads() {
  std::vector<std::pair<std::u16string, std::u16string>> reads = {
      {u"COMMON", u"TOP"}, {u"S1500", u"LONG"}, {u"s1501", u"K"}, {u"S3000", u"K"}};
  for (int i = 0; i < 3000; ++i) {
    const std::u16string section = u"S" + QString::number(i).toStdU16String();
    reads.emplace_back(section, u"K");
    reads.emplace_back(section, u"J");
  }
  return reads;
}

struct SectionsCase {
  const char* name;
  QByteArray bytes;
  std::vector<std::pair<std::u16string, std::u16string>> reads;  // section, key
  bool bySections = true;  // false: a file read whole (its encoding asks for it)
};

LANVIK_CASE_PRINTS_ITS_NAME(SectionsCase)

const std::vector<SectionsCase> kSectionsCases = {
    {"Plain",
     "[COMMON]\nTOP=1\n[A]\nK=a\n[B]\nK=b\n",
     {{u"COMMON", u"TOP"}, {u"A", u"K"}, {u"B", u"K"}, {u"b", u"k"}, {u"C", u"K"}, {u"A", u"TOP"}}},
    {"KeysBeforeTheFirstHeader",
     "K=top\n[S]\nK=s\n[ ]\nK=blank\n",
     {{u"", u"K"}, {u" ", u"K"}, {u"S", u"K"}}},
    {"TheFirstOfEqualNames",
     "[S]\nK=1\n[s]\nK=2\nJ=3\n[ S ]\nJ=4\n",
     {{u"S", u"K"}, {u"S", u"J"}, {u"s ", u"K"}}},
    {"CrLfLoneCrAndNoLastLineEnd",
     "[A]\r\nK=a\r\n[B]\rK=b\r[C]\nK=c",
     {{u"A", u"K"}, {u"B", u"K"}, {u"C", u"K"}}},
    {"WhatIsAndIsNotAHeader",
     " \t[A]\nK=a\nx[B]\nK=not b\n[B] after\nK=b\n[C]]\nK=c]\n[D\nK=d\n",
     {{u"A", u"K"}, {u"B", u"K"}, {u"C]", u"K"}, {u"C", u"K"}, {u"D", u"K"}, {u"[D", u"K"}}},
    {"BracketsInValues", "[A]\nK=[B]\n\t[B]\nK=b\n", {{u"A", u"K"}, {u"B", u"K"}}},
    {"ANulInAHeader",
     QByteArray("[A\0]\nK=1\n[B]\nK=2\n", 17),
     {{u"A", u"K"}, {u"", u"K"}, {u"B", u"K"}}},
    {"LettersBeyondAscii",
     "[\xC3\x89T\xC3\x89]\nK=1\n[\xEF\xBC\xB3]\nK=2\n[\xEF\xBD\x93]\nK=3\n[\xE2\x84\xAA"
     "EY]\nK=4\n",
     {{u"été", u"K"}, {u"Ｓ", u"K"}, {u"ｓ", u"K"}, {u"s", u"K"}, {u"key", u"K"}}},
    {"PathsOfOneFolder",
     QStringLiteral("[\"/home/ツール/Build-1\" -x]\nK=1\n[\"/home/ツール/build-2\" -x]\nK=2\n")
         .toUtf8(),
     {{u"\"/home/ツール/BUILD-2\" -x", u"K"},
      {u"\"/home/ツール/build-1\" -X", u"K"},
      {u"\"/home/ツール/build-3\" -x", u"K"}}},
    {"LinesAcrossPieces", LongFile(), LongFileReads()},
    {"AHeaderAcrossThePieceEnd", Across(65533, "\n[B]\nK=b\n"), {{u"A", u"P"}, {u"B", u"K"}}},
    {"ACharacterAcrossThePieceEnd",
     Across(65532, "\nK=\xE5\x80\xA4\n[B]\nK=b\n"),
     {{u"A", u"K"}, {u"B", u"K"}}},
    {"ACrLfAcrossThePieceEnd", Across(65535, "\r\n[B]\r\nK=b\r\n"), {{u"A", u"P"}, {u"B", u"K"}}},
    {"ByteOrderMark", "\xEF\xBB\xBF[S]\nK=1\n", {{u"S", u"K"}}, false},
    {"ShiftJis", "[S]\nK=\x93\xFA\x96\x7B\n", {{u"S", u"K"}}, false},
    {"ValidInNoEncoding", "[S]\nK=\xFF\xFE\n[T]\nK=2\n", {{u"S", u"K"}, {u"T", u"K"}}, false},
};

class SectionsRead : public ::testing::TestWithParam<SectionsCase> {
 protected:
  QTemporaryDir dir;
};

TEST_P(SectionsRead, FindWhatAWholeReadFinds) {
  const SectionsCase& c = GetParam();
  const QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  test::WriteBytes(path, c.bytes);
  Settle();
  const IniText whole(c.bytes);
  // Twice: the sections read the first time are held the second.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [section, key] : c.reads) {
      SCOPED_TRACE(QString::fromStdU16String(section).toStdString() + " / " +
                   QString::fromStdU16String(key).toStdString());
      EXPECT_EQ(Load(path).reading->Value(section, key), whole.Value(section, key));
    }
  }
  EXPECT_EQ(HeldBySections(path) != nullptr, c.bySections);
}

INSTANTIATE_TEST_SUITE_P(Table, SectionsRead, ::testing::ValuesIn(kSectionsCases),
                         test::CaseName{});

class SectionsFile : public ::testing::Test {
 protected:
  QString Read(QStringView section, QStringView key) {
    QString buffer;
    const int n = GetPrivateProfileString(section, key, u"DEF", buffer, 255, path);
    return buffer.left(n);
  }
  // A file of COMMON, naming the first of `count` executables, and their sections.
  static QByteArray Executables(int count) {
    QByteArray bytes = "[COMMON]\nTOP=0\n00=\"tool-0 --run\"\n";
    for (int i = 0; i < count; ++i) {
      bytes += "\n[tool-" + QByteArray::number(i) + " --run]\nDOS=\"0\"\n";
      for (int j = 0; j < 21; ++j)
        bytes += "0" + QByteArray::number(j % 10) + "=\"-o out-" + QByteArray::number(j) + "\"\n";
    }
    return bytes;
  }
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
};

// A start reads COMMON and the first executable's section, and holds those two alone however
// many sections the file has.
TEST_F(SectionsFile, AStartHoldsTheTwoSectionsItReads) {
  test::WriteBytes(path, Executables(1000));
  Settle();
  ReadProfileAhead(path);
  EXPECT_EQ(Read(u"COMMON", u"TOP"), u"0");
  const QString first = Read(u"COMMON", u"00");
  EXPECT_EQ(first, u"tool-0 --run");
  EXPECT_EQ(Read(first, u"DOS"), u"0");
  EXPECT_EQ(Read(first, u"03"), u"-o out-3");
  const IniSections* sections = HeldBySections(path);
  ASSERT_NE(sections, nullptr) << "the file was read whole";
  EXPECT_EQ(sections->SectionsRead(), 2);
  EXPECT_EQ(Read(u"TOOL-999 --RUN", u"DOS"), u"0");
  EXPECT_EQ(sections->SectionsRead(), 3);
}

// A write reads the whole file, changes the key's line alone, and what is read next is the
// file written.
TEST_F(SectionsFile, AWriteKeepsEveryOtherByte) {
  const QByteArray before = Executables(300);
  test::WriteBytes(path, before);
  Settle();
  EXPECT_EQ(Read(u"tool-0 --run", u"01"), u"-o out-1");
  ASSERT_NE(HeldBySections(path), nullptr);
  ASSERT_EQ(WriteProfileString(u"tool-150 --run", u"DOS", u"\"1\"", path), ProfileWrite::Written);
  EXPECT_EQ(test::ReadBytes(path),
            IniText(before).Write(u"tool-150 --run", u"DOS", u"\"1\"").after->bytes());
  EXPECT_EQ(Read(u"tool-150 --run", u"DOS"), u"1");
  EXPECT_EQ(Read(u"tool-151 --run", u"DOS"), u"0");
}

// Another program edits, in place, a section not read yet, keeping the file's size and
// modification time: the read finds the new value, never the old headers over new bytes.
TEST_F(SectionsFile, AnEditInPlaceOfASectionNotReadYetIsSeen) {
  test::WriteBytes(path, Executables(50));
  Settle();
  EXPECT_EQ(Read(u"tool-0 --run", u"DOS"), u"0");
  const QByteArray name = QFile::encodeName(path);
  struct stat old {};
  ASSERT_EQ(::stat(name.constData(), &old), 0);
  QByteArray bytes = test::ReadBytes(path);
  const qsizetype at = bytes.indexOf("[tool-40 --run]\nDOS=\"") + 21;
  {
    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "1", 1, at), 1);
    const timespec times[2] = {old.st_atim, old.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  }
  EXPECT_EQ(Read(u"tool-40 --run", u"DOS"), u"1");
}

// The same edit made between the check of the file's status and the read of the section: the
// section read is refused, for the reads to make it again from the file as it is now.
TEST_F(SectionsFile, ASectionChangedSinceItsHeadersWereFoundIsRefused) {
  test::WriteBytes(path, Executables(50));
  Settle();
  const QByteArray name = QFile::encodeName(path);
  Fd fd(::open(name.constData(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  ASSERT_EQ(::fstat(fd.get(), &status), 0);
  bool failed = true;
  const std::unique_ptr<const IniSections> sections = IniSections::Scan(fd, status, failed);
  ASSERT_FALSE(failed);
  ASSERT_NE(sections, nullptr);
  EXPECT_EQ(sections->Value(u"tool-1 --run", u"DOS"), u"\"0\"");
  const qsizetype at = test::ReadBytes(path).indexOf("[tool-40 --run]\nDOS=\"") + 21;
  const int writer = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::pwrite(writer, "1", 1, at), 1);
  ::close(writer);
  EXPECT_THROW((void)sections->Value(u"tool-40 --run", u"DOS"), FileChangedSince);
  EXPECT_EQ(Read(u"tool-40 --run", u"DOS"), u"1");
}

}  // namespace
}  // namespace lanvik::platform

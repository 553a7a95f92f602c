// SPDX-License-Identifier: MIT
// Settings files from elsewhere: the Windows program's (Shift_JIS, CRLF, comments, blanks and
// letter case of its own), and ones edited by hand on Linux. Each is read as the Windows
// functions read it and written back in its own form, every line not written keeping its bytes.
#include "platform/ini/ini_text.h"
#include "platform/ini/profile.h"
#include "support/files.h"
#include "support/printers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lanvik::platform {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// Shift_JIS: "ソース" (its first character's second byte is a backslash), "日本語", "設定".
#define SOURCE "\x83\x5c\x81\x5b\x83\x58"
#define NIHONGO "\x93\xfa\x96\x7b\x8c\xea"
#define SETTEI "\x90\xdd\x92\xe8"

class ForeignFile : public ::testing::Test {
 protected:
  QString Read(QStringView section, QStringView key, int size = 255) const {
    QString buffer;
    const int n = GetPrivateProfileString(section, key, u"<none>", buffer, size, path);
    return buffer.left(n);
  }
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
};

const QByteArray kWindowsFile = "; Lanvik " SETTEI
                                "\r\n"
                                "\r\n"
                                "[Common]\r\n"
                                "Top = 1500\r\n"
                                "left=300\r\n"
                                "OUTFILE = \"C:\\LVK\\LVKTMP.TXT\"\r\n"
                                "00=\"\"C:\\" SOURCE
                                "\\cc.exe\" -O\"\r\n"
                                "\r\n"
                                "[ \"C:\\" SOURCE
                                "\\cc.exe\" -O ]\r\n"
                                "dos=\"1\"\r\n"
                                "00=\"" NIHONGO ".c\"\r\n";

// A file is UTF-8 only when every byte is, wherever among the ASCII ones a byte that is not
// falls; else it is Shift_JIS when it can be.
TEST(FileEncoding, IsUtf8OnlyWhenEveryByteIs) {
  if (!LocaleIsUtf8()) GTEST_SKIP() << "the locale's character set is not UTF-8";
  const struct {
    const char* name;
    QByteArray bytes;
    bool utf8;
  } cases[] = {
      {"Ascii", "[S]\nK=plain\n", true},
      {"TwoThreeAndFourBytes", "K=\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", true},
      {"AfterAWordOfAscii", "[SECTION]\nKEY=\xE6\x97\xA5\n", true},
      {"LastCodePoint", "\xF4\x8F\xBF\xBF", true},
      {"ShiftJis", "[S]\nK=" NIHONGO "\n", false},
      {"AtAWordsFirstByte", "[SECTIO]" SETTEI "\n", false},
      {"LoneContinuation", "abcdefgh\x80", false},
      // Two literals: in one, "\x97A" would be a single escape.
      {"CutByAnAsciiByte",
       "K=\xE6\x97"
       "A\xA5\n",
       false},
      {"CutAtTheEnd", "[SECTION]\nKEY=\xE6\x97", false},
      {"OverlongTwoBytes", "K=\xC0\xAF", false},
      {"OverlongThreeBytes", "K=\xE0\x80\xAF", false},
      {"OverlongFourBytes", "K=\xF0\x80\x80\xAF", false},
      {"Surrogate", "K=\xED\xA0\x80", false},
      {"PastTheLastCodePoint", "K=\xF4\x90\x80\x80", false},
      {"NoSuchLeadByte", "K=\xF5\x80\x80\x80", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ValidInLocale(c.bytes), c.utf8);
  }
  EXPECT_EQ(IniText("[S]\nK=" NIHONGO "\n").encoding(), FileEncoding::Cp932);
}

TEST_F(ForeignFile, WindowsFileIsReadAsWindowsReadIt) {
  WriteBytes(path, kWindowsFile);
  const QString exec = QStringLiteral("\"C:\\ソース\\cc.exe\" -O");
  EXPECT_EQ(Read(u"COMMON", u"TOP", 10), u"1500");
  EXPECT_EQ(Read(u"COMMON", u"LEFT", 10), u"300");
  EXPECT_EQ(Read(u"COMMON", u"OUTFILE"), u"C:\\LVK\\LVKTMP.TXT");
  EXPECT_EQ(Read(u"COMMON", u"00"), exec);
  EXPECT_EQ(Read(exec, u"DOS"), u"1");
  EXPECT_EQ(Read(exec, u"00"), u"日本語.c");
  EXPECT_EQ(Read(u"COMMON", u"; Lanvik 設定"), u"<none>");
}

TEST_F(ForeignFile, WindowsFileIsWrittenBackInShiftJisWithCrlf) {
  WriteBytes(path, kWindowsFile);
  const QString exec = QStringLiteral("\"C:\\ソース\\cc.exe\" -O");
  ASSERT_EQ(WritePrivateProfileString(exec, u"DOS", u"\"0\"", path), 1);
  ASSERT_EQ(WritePrivateProfileString(exec, u"01", u"\"設定.c\"", path), 1);
  ASSERT_EQ(WritePrivateProfileString(u"COMMON", u"EDITOR", u"\"メモ帳\"", path), 1);
  EXPECT_EQ(ReadBytes(path), "; Lanvik " SETTEI
                             "\r\n"
                             "\r\n"
                             "[Common]\r\n"
                             "Top = 1500\r\n"
                             "left=300\r\n"
                             "OUTFILE = \"C:\\LVK\\LVKTMP.TXT\"\r\n"
                             "00=\"\"C:\\" SOURCE
                             "\\cc.exe\" -O\"\r\n"
                             "EDITOR=\"\x83\x81\x83\x82\x92\xa0\"\r\n"
                             "\r\n"
                             "[ \"C:\\" SOURCE
                             "\\cc.exe\" -O ]\r\n"
                             "dos=\"0\"\r\n"
                             "00=\"" NIHONGO
                             ".c\"\r\n"
                             "01=\"" SETTEI ".c\"\r\n");
}

TEST_F(ForeignFile, HandEditedUtf8StaysUtf8) {
  WriteBytes(path, QStringLiteral("[COMMON]\n00=\"/opt/ツール/cc\"\n").toUtf8());
  ASSERT_EQ(WritePrivateProfileString(u"/opt/ツール/cc", u"DOS", u"\"0\"", path), 1);
  EXPECT_EQ(
      ReadBytes(path),
      QStringLiteral("[COMMON]\n00=\"/opt/ツール/cc\"\n\n[/opt/ツール/cc]\nDOS=\"0\"\n").toUtf8());
  EXPECT_EQ(Read(u"COMMON", u"00"), u"/opt/ツール/cc");
}

TEST_F(ForeignFile, HugeFileWithAVeryLongLineIsReadAndWrittenWhole) {
  QByteArray bytes = "[S]\n";
  const QByteArray longLine = "LONG=" + QByteArray(1 << 20, 'x') + "\n";
  bytes += longLine;
  while (bytes.size() < 10 * 1024 * 1024) bytes += "K" + QByteArray::number(bytes.size()) + "=1\n";
  bytes += "[T]\nK=\"end\"\n";
  WriteBytes(path, bytes);
  EXPECT_EQ(Read(u"T", u"K"), u"end");
  EXPECT_EQ(Read(u"S", u"LONG").size(), 254);
  ASSERT_EQ(WritePrivateProfileString(u"T", u"K", u"\"changed\"", path), 1);
  const QByteArray after = ReadBytes(path);
  EXPECT_TRUE(after.startsWith(bytes.chopped(6)));
  EXPECT_TRUE(after.endsWith("K=\"changed\"\n"));
}

TEST_F(ForeignFile, NulBytesAndKeylessLinesNeitherCrashNorLoseBytes) {
  const QByteArray nul(1, '\0');
  const QByteArray bytes =
      nul + nul + "[S" + nul + "]\n=orphan\n[S]\nK=\"a" + nul + "b\"\nK=second\n[S]\nK=third\n";
  WriteBytes(path, bytes);
  EXPECT_EQ(Read(u"S", u"K"), u"\"a") << "a NUL ends the value, and the quote is then unbalanced";
  ASSERT_EQ(WritePrivateProfileString(u"S", u"K", u"\"new\"", path), 1);
  QByteArray expected = bytes;
  expected.replace("K=\"a" + nul + "b\"", "K=\"new\"");
  EXPECT_EQ(ReadBytes(path), expected);
}

// A Shift_JIS file with one damaged byte is valid in no encoding and reads leniently as UTF-8.
// It keeps that reading through every write: a write that would leave it valid Shift_JIS (and
// so read every other line as other text) fails and leaves the file; other writes are stored.
TEST_F(ForeignFile, DamagedShiftJisFileKeepsItsReadingThroughWrites) {
  const QByteArray damaged = "[S]\r\nA=\"" SOURCE "\"\r\nB=\x86 \r\n";
  WriteBytes(path, damaged);
  const QString a = Read(u"S", u"A");
  EXPECT_EQ(WriteProfileString(u"S", u"B", u"\"日本\"", path), ProfileWrite::Failed);
  EXPECT_EQ(WriteProfileString(u"S", u"B", u"\"x\"", path), ProfileWrite::Failed);
  EXPECT_EQ(ReadBytes(path), damaged);
  ASSERT_EQ(WriteProfileString(u"S", u"C", u"\"日本\"", path), ProfileWrite::Written);
  EXPECT_EQ(ReadBytes(path), damaged + "C=\"\xE6\x97\xA5\xE6\x9C\xAC\"\r\n");
  EXPECT_EQ(Read(u"S", u"A"), a);
  EXPECT_EQ(Read(u"S", u"C"), u"日本");
}

// A file valid in no encoding that gets a UTF-8 value, then another write: every key not
// written reads as it did, in this process and afresh.
TEST_F(ForeignFile, FileValidInNoEncodingReadsTheSameAfterWrites) {
  WriteBytes(path, "[S]\xCA\nK=\xF8");
  const QString k = Read(u"S", u"K");
  ASSERT_EQ(WriteProfileString(u"T", u"V", u"\"日本\"", path), ProfileWrite::Written);
  ASSERT_EQ(WriteProfileString(u"S", u"J", u"1", path), ProfileWrite::Written);
  EXPECT_EQ(Read(u"S", u"K"), k);
  EXPECT_EQ(IniText(ReadBytes(path)).Value(u"S", u"K"), k);
}

}  // namespace
}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
// Writing one key: the whole file's bytes afterwards, so that every other line is seen to
// survive.
#include "platform/ini/file_cache.h"
#include "platform/ini/ini_text.h"
#include "platform/ini/profile.h"
#include "support/cases.h"
#include "support/files.h"
#include "support/printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace lanvik::platform {
namespace {

using test::ReadBytes;
using test::WriteBytes;

constexpr char kNoFile[] = "<no file>";

struct WriteCase {
  const char* name;
  QByteArray initial;  // kNoFile: the file does not exist
  QString section, key, value;
  ProfileWrite outcome;
  QByteArray expected;  // the file afterwards
};

LANVIK_CASE_PRINTS_ITS_NAME(WriteCase)

QByteArray B(const char* s) {
  return QByteArray(s);
}
QString S(const char* s) {
  return QString::fromUtf8(s);
}

const WriteCase kWrites[] = {
    {"NewFileGetsLf", B(kNoFile), S("S"), S("K"), S("\"v\""), ProfileWrite::Written,
     B("[S]\nK=\"v\"\n")},
    {"ReplacedValueKeepsSpellingAndLineEnd", B("[Sec]\r\n  Key = old \r\nX=1\r\n"), S("SEC"),
     S("key"), S("new"), ProfileWrite::Written, B("[Sec]\r\n  Key =new\r\nX=1\r\n")},
    {"NewKeyAfterLastNonBlankLine", B("[A]\nX=1\n\n[B]\nY=2\n"), S("A"), S("K"), S("v"),
     ProfileWrite::Written, B("[A]\nX=1\nK=v\n\n[B]\nY=2\n")},
    {"NewKeyAfterCommentsToo", B("[A]\nX=1\n; note\n\n"), S("A"), S("K"), S("v"),
     ProfileWrite::Written, B("[A]\nX=1\n; note\nK=v\n\n")},
    {"NewKeyInHeaderOnlySection", B("[S]\n[T]\n"), S("S"), S("K"), S("v"), ProfileWrite::Written,
     B("[S]\nK=v\n[T]\n")},
    {"NewSectionAtEndWithFilesLineEnds", B("[A]\r\nX=1\r\n"), S("B"), S("K"), S("v"),
     ProfileWrite::Written, B("[A]\r\nX=1\r\n\r\n[B]\r\nK=v\r\n")},
    {"NewSectionAfterBlankLastLine", B("[A]\nX=1\n\n"), S("B"), S("K"), S("v"),
     ProfileWrite::Written, B("[A]\nX=1\n\n[B]\nK=v\n")},
    {"NoFinalLineEndStaysWithout", B("[S]\r\nK=\"v\""), S("S"), S("J"), S("1"),
     ProfileWrite::Written, B("[S]\r\nK=\"v\"\r\nJ=1")},
    {"NoFinalLineEndNewSection", B("[S]\nK=v"), S("T"), S("J"), S("1"), ProfileWrite::Written,
     B("[S]\nK=v\n\n[T]\nJ=1\n")},
    {"LoneCrLineEnds", B("[S]\rK=1\r"), S("S"), S("J"), S("2"), ProfileWrite::Written,
     B("[S]\rK=1\rJ=2\r")},
    {"LoneCrEndingTheFileIsNoCrlf", B("[S]\r"), S("T"), S("K"), S("v"), ProfileWrite::Written,
     B("[S]\r\r[T]\rK=v\r")},
    {"NewKeyEndsAsTheLineBeforeIt", B("[S]\rK=1\n\n"), S("S"), S("J"), S("2"),
     ProfileWrite::Written, B("[S]\rK=1\nJ=2\n\n")},
    {"BlankBeforeNewSectionEndsAsTheLineBeforeIt", B("\n[S]1\r"), S("T"), S("K"), S("v"),
     ProfileWrite::Written, B("\n[S]1\r\r[T]\nK=v\n")},
    {"FirstOfTwoEqualSections", B("[S]\nK=1\n[s]\nK=2\n"), S("S"), S("K"), S("3"),
     ProfileWrite::Written, B("[S]\nK=3\n[s]\nK=2\n")},
    {"FirstOfTwoEqualKeys", B("[S]\nK=1\nk=2\n"), S("S"), S("K"), S("3"), ProfileWrite::Written,
     B("[S]\nK=3\nk=2\n")},
    {"KeysBeforeFirstHeaderStay", B("K=1\n[S]\n"), S("S"), S("K"), S("2"), ProfileWrite::Written,
     B("K=1\n[S]\nK=2\n")},
    {"SectionWithBracket", B(kNoFile), S("a]b"), S("K"), S("v"), ProfileWrite::Written,
     B("[a]b]\nK=v\n")},
    {"QuotedExecutableSection", B("[COMMON]\nTOP=0\n"), S("\"/opt/my tools/cc\" -a"), S("DOS"),
     S("\"0\""), ProfileWrite::Written,
     B("[COMMON]\nTOP=0\n\n[\"/opt/my tools/cc\" -a]\nDOS=\"0\"\n")},
    {"Utf8BomKept", B("\xEF\xBB\xBF[S]\r\nK=v\r\n"), S("S"), S("J"), S("日本"),
     ProfileWrite::Written, B("\xEF\xBB\xBF[S]\r\nK=v\r\nJ=\xE6\x97\xA5\xE6\x9C\xAC\r\n")},
    {"Cp932WrittenAsCp932", B("[\x90\xdd\x92\xe8]\r\nK=1\r\n"), S("設定"), S("V"), S("日本語"),
     ProfileWrite::Written, B("[\x90\xdd\x92\xe8]\r\nK=1\r\nV=\x93\xfa\x96{\x8c\xea\r\n")},
    {"Cp932ReplacedInPlace", B("[\x90\xdd\x92\xe8]\r\nK=\x93\xfa\r\n; \x83\x5c\r\n"), S("設定"),
     S("K"), S("/x"), ProfileWrite::Written, B("[\x90\xdd\x92\xe8]\r\nK=/x\r\n; \x83\x5c\r\n")},
    {"Cp932CannotHoldEmoji", B("[\x90\xdd]\r\nK=1\r\n"), S("\xE8\xA8\xAD"), S("K"),
     S("\xF0\x9F\x98\x80"), ProfileWrite::Failed, B("[\x90\xdd]\r\nK=1\r\n")},
    {"FileValidInNoEncodingIsNotTurnedShiftJis", B("[S]\nK=\xCA\nJ=\xF8\n"), S("S"), S("J"), S("x"),
     ProfileWrite::Failed, B("[S]\nK=\xCA\nJ=\xF8\n")},
    {"Cp932FileIsNotTurnedUtf8", B("[S]\r\nK=\xE6\x97\xA5\r\nJ=\x83\x5c\r\n"), S("S"), S("J"),
     S("x"), ProfileWrite::Failed, B("[S]\r\nK=\xE6\x97\xA5\r\nJ=\x83\x5c\r\n")},
    {"SameValueLeavesFile", B("[S]\nK=\"v\"   \n"), S("S"), S("K"), S("\"v\""),
     ProfileWrite::Unchanged, B("[S]\nK=\"v\"   \n")},
    {"RefusesLineBreakInSection", B("[S]\n"), S("S]\n[X"), S("K"), S("v"), ProfileWrite::Refused,
     B("[S]\n")},
    {"RefusesLineBreakInKey", B("[S]\n"), S("S"), S("K\r"), S("v"), ProfileWrite::Refused,
     B("[S]\n")},
    {"RefusesLineBreakInValue", B("[S]\n"), S("S"), S("K"), S("v\n[X]"), ProfileWrite::Refused,
     B("[S]\n")},
    {"RefusesNulInValue", B("[S]\n"), S("S"), S("K"), QStringView(u"a\0b", 3).toString(),
     ProfileWrite::Refused, B("[S]\n")},
    {"RefusesEmptySection", B("[S]\n"), S(""), S("K"), S("v"), ProfileWrite::Refused, B("[S]\n")},
    {"RefusesBlankSection", B("[S]\n"), S("  "), S("K"), S("v"), ProfileWrite::Refused, B("[S]\n")},
    {"RefusesEmptyKey", B("[S]\n"), S("S"), S(""), S("v"), ProfileWrite::Refused, B("[S]\n")},
    {"RefusesEqualsInKey", B("[S]\n"), S("S"), S("a=b"), S("v"), ProfileWrite::Refused, B("[S]\n")},
    {"RefusesKeyThatReadsAsHeader", B("[S]\n"), S("S"), S("[X"), S("]"), ProfileWrite::Refused,
     B("[S]\n")},
    {"RefusalCreatesNoFile", B(kNoFile), S(""), S("K"), S("v"), ProfileWrite::Refused, B(kNoFile)},
};

class OneWrite : public ::testing::TestWithParam<WriteCase> {
 protected:
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
};

TEST_P(OneWrite, LeavesExactlyTheseBytes) {
  const WriteCase& c = GetParam();
  if (c.initial != kNoFile) WriteBytes(path, c.initial);
  EXPECT_EQ(WriteProfileString(c.section, c.key, c.value, path), c.outcome);
  if (c.expected == kNoFile) {
    EXPECT_FALSE(QFile::exists(path));
  } else {
    EXPECT_EQ(ReadBytes(path), c.expected);
  }
  if (c.outcome == ProfileWrite::Written || c.outcome == ProfileWrite::Unchanged) {
    // and the key reads back what was written
    QString buffer;
    const int n = GetPrivateProfileString(c.section, c.key, u"DEF", buffer, 255, path);
    EXPECT_EQ(buffer.left(n), QString(c.value).remove(u'"'));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OneWrite, ::testing::ValuesIn(kWrites), lanvik::test::CaseName{});

class ProfileFile : public ::testing::Test {
 protected:
  struct stat Stat() const {
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st;
  }
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
};

TEST_F(ProfileFile, KeepsPermissionsAndLeavesNoTemporaryFile) {
  WriteBytes(path, "[S]\nK=1\n");
  ::chmod(QFile::encodeName(path).constData(), 0640);
  ASSERT_EQ(WritePrivateProfileString(u"S", u"K", u"2", path), 1);
  EXPECT_EQ(Stat().st_mode & 07777, 0640u);
  EXPECT_EQ(Files(), QStringList{QStringLiteral("LANVIK.INI")});
}

TEST_F(ProfileFile, ReplacesTheFileRatherThanRewritingIt) {
  WriteBytes(path, "[S]\nK=1\n");
  const ino_t before = Stat().st_ino;
  ASSERT_EQ(WritePrivateProfileString(u"S", u"K", u"2", path), 1);
  EXPECT_NE(Stat().st_ino, before);
}

// Each replaced file is let go after the write returns; writes in quick succession must not
// pile them up (each would keep a whole old file's space on the disk).
TEST_F(ProfileFile, QuickWritesHoldOnlyAFewReplacedFiles) {
  WriteBytes(path, "[S]\nK=0\n" + QByteArray(100000, ';') + "\n");
  const auto openFiles = [] { return qsizetype(QDir(QStringLiteral("/proc/self/fd")).count()); };
  // A first write opens what the process keeps for all writes (the watch for others' writes).
  ASSERT_EQ(WritePrivateProfileString(u"S", u"K", u"1", path), 1);
  const qsizetype before = openFiles();
  qsizetype most = before;
  for (int i = 1; i <= 200; ++i) {
    ASSERT_EQ(WritePrivateProfileString(u"S", u"K", QString::number(i % 2), path), 1);
    most = std::max(most, openFiles());
  }
  EXPECT_LE(most - before, 4);
}

TEST_F(ProfileFile, SameValueDoesNotTouchTheFile) {
  WriteBytes(path, "[S]\nK=1\n");
  const struct stat before = Stat();
  ASSERT_EQ(WritePrivateProfileString(u"s", u"k", u"1", path), 1);
  const struct stat after = Stat();
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(ProfileFile, StaleTemporaryOfAKilledWriterIsIgnoredThenRemoved) {
  WriteBytes(path, "[S]\nK=1\n");
  WriteBytes(path + QStringLiteral(".tmp-Ab12Cd"), "[S]\nK=half");
  QString buffer;
  EXPECT_EQ(GetPrivateProfileString(u"S", u"K", u"", buffer, 255, path), 1);
  EXPECT_EQ(buffer, u"1");
  ASSERT_EQ(WritePrivateProfileString(u"S", u"K", u"2", path), 1);
  EXPECT_FALSE(Files().contains(QStringLiteral("LANVIK.INI.tmp-Ab12Cd")));
}

// Where no folder can hold the file (its folder is a file), the write fails even for root.
TEST_F(ProfileFile, WriteWhereNoFolderCanHoldTheFileFails) {
  WriteBytes(dir.filePath(QStringLiteral("plain")), "not a folder");
  const QString inside = dir.filePath(QStringLiteral("plain/LANVIK.INI"));
  EXPECT_EQ(WriteProfileString(u"S", u"K", u"2", inside), ProfileWrite::Failed);
  EXPECT_EQ(WritePrivateProfileString(u"S", u"K", u"2", inside), 0);
  EXPECT_EQ(WriteProfileStrings({{S("S"), S("K"), S("2")}}, inside), ProfileWrite::Failed);
  EXPECT_EQ(Files(), QStringList{QStringLiteral("plain")});
}

TEST_F(ProfileFile, FileThatIsAFolderIsNotReplaced) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("LANVIK.INI")));
  EXPECT_EQ(WritePrivateProfileString(u"S", u"K", u"2", path), 0);
  EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(ProfileFile, GarbageSurvivesAWrite) {
  QByteArray garbage;
  for (int i = 0; i < 5000; ++i) garbage.append(static_cast<char>((i * 131) % 256));
  garbage.replace('[', '(');  // no line of it is a header
  WriteBytes(path, garbage);
  ASSERT_EQ(WritePrivateProfileString(u"COMMON", u"TOP", u"5", path), 1);
  const QByteArray after = ReadBytes(path);
  EXPECT_TRUE(after.startsWith(garbage));
  QString buffer;
  EXPECT_EQ(GetPrivateProfileString(u"COMMON", u"TOP", u"", buffer, 10, path), 1);
  EXPECT_EQ(buffer, u"5");
}

}  // namespace
}  // namespace lanvik::platform

namespace lanvik::platform {
namespace {

// Several writes stored as one end exactly as the single writes would, one after another.
QByteArray Sequentially(const QByteArray* initial, const std::vector<KeyWrite>& writes) {
  std::unique_ptr<IniText> text =
      initial ? std::make_unique<IniText>(*initial) : std::make_unique<IniText>();
  for (const KeyWrite& w : writes) {
    IniEdit edit = text->Write(w.section, w.key, w.value);
    if (edit.outcome == ProfileWrite::Written)
      text = std::make_unique<IniText>(edit.after->bytes());
  }
  return text->bytes();
}

TEST(WriteAll, EndsAsTheSingleWritesInTheirOrder) {
  const QByteArray files[] = {
      "[COMMON]\n00=\"a\"\n01=\"b\"\n\n[a]\nDOS=\"0\"\n00=\"-x\"\n",
      "[COMMON]\r\n00=\"a\"\r\n[a]\r\n; note\r\n\r\n[b]\r\nK=1",
      "[a]\nK=1\n[COMMON]\n00=x\n[a]\nK=2\n",
      "\xEF\xBB\xBF[COMMON]\n00=\"\xE6\x97\xA5\"\n",
      "[\x90\xdd\x92\xe8]\r\nK=1\r\n[COMMON]\r\n",
      "garbage \xFF\xFE without sections\n",
      "[a]\rK=1\nJ=2\r\n\n[COMMON]\r00=\"a\"",  // each line keeps its own line end
  };
  const std::vector<KeyWrite> writes = {
      {S("COMMON"), S("00"), S("\"b\"")}, {S("COMMON"), S("01"), S("\"a\"")},
      {S("a"), S("00"), S("\" \"")},      {S("new"), S("DOS"), S("\"0\"")},
      {S("COMMON"), S("02"), S("\"c\"")}, {S("new"), S("STDOUT"), S("\"1\"")},
      {S("A"), S("K"), S("3")},           {S(""), S("K"), S("refused")},
      {S("設定"), S("K"), S("\"日本\"")}, {S("COMMON"), S("00"), S("\"b\"")},
      {S("b"), S("K"), S("2")},           {S("設定"), S("X"), S("\xF0\x9F\x98\x80")},
  };
  for (const QByteArray& file : files) {
    SCOPED_TRACE(file.toStdString());
    const IniEdit all = IniText(file).WriteAll(writes);
    ASSERT_NE(all.after, nullptr);
    EXPECT_EQ(all.after->bytes(), Sequentially(&file, writes));
  }
  // A Shift_JIS file that the first write leaves all ASCII takes the next one in UTF-8.
  const QByteArray turning = "[S]\r\nK=\xCA\xCA\r\n";
  const std::vector<KeyWrite> ascii = {{S("S"), S("K"), S("\"\"")},
                                       {S("S"), S("J"), S("\"日本\"")}};
  EXPECT_EQ(IniText(turning).WriteAll(ascii).after->bytes(), Sequentially(&turning, ascii));
  const IniEdit fresh = IniText().WriteAll(writes);
  EXPECT_EQ(fresh.after->bytes(), Sequentially(nullptr, writes))
      << "a file that does not exist yet";
}

// Headers and lines are found only as far as reads need them: a file read near its top and
// written there hands on a file whose later sections, and later sections of the same name, read
// as the same bytes read afresh do, whatever the order of the reads and whatever its line ends.
TEST(HandedOnFile, ReadsTheSectionsItHasNotLookedAtAsAFreshRead) {
  const QByteArray lines[] = {"top=0", "[a]", "K=1", "[b]", "K=2",   "[A]", "K=3",
                              "J=4",   "[c]", "K=5", "",    "[ b ]", "J=6"};
  const auto join = [&](const std::vector<QByteArray>& ends, bool lastEnds) {
    QByteArray file;
    for (size_t i = 0; i < std::size(lines); ++i) {
      file += lines[i];
      if (i + 1 < std::size(lines) || lastEnds) file += ends[i % ends.size()];
    }
    return file;
  };
  const struct {
    const char* name;
    QByteArray file;
    const char* added;  // what a write of a new section adds at the end
  } cases[] = {
      {"LF", join({"\n"}, true), "\n[new]\nK=8\n"},
      {"CRLF", join({"\r\n"}, true), "\r\n[new]\r\nK=8\r\n"},
      {"lone CR", join({"\r"}, true), "\r[new]\rK=8\r"},
      {"mixed", join({"\n", "\r\n", "\r"}, true), "\n[new]\nK=8\n"},
      {"no last line end", join({"\n"}, false), "\n\n[new]\nK=8\n"},
      {"CR only in the lines not yet split",
       join({"\n", "\n", "\n", "\n", "\n", "\n", "\n", "\n", "\n", "\r\n"}, true),
       "\n[new]\nK=8\n"},
      {"byte-order mark", "\xEF\xBB\xBF" + join({"\n"}, true), "\n[new]\nK=8\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const IniText text(c.file);
    ASSERT_EQ(text.Value(u"a", u"K"), S("1"));  // finds [a], and [b] where [a] ends
    const IniEdit edit = text.Write(u"a", u"K", u"9");
    ASSERT_NE(edit.after, nullptr);
    QByteArray expected = c.file;
    expected.replace("K=1", "K=9");
    EXPECT_EQ(edit.after->bytes(), expected);
    const IniText fresh(edit.after->bytes());
    const std::pair<const char*, const char*> reads[] = {
        {"c", "K"}, {"b", "J"}, {"a", "J"}, {"A", "K"}, {"", "top"}, {"b", "K"}, {"d", "K"}};
    for (const auto& [section, key] : reads) {
      SCOPED_TRACE(std::string(section) + "/" + key);
      EXPECT_EQ(edit.after->Value(S(section), S(key)), fresh.Value(S(section), S(key)));
    }
    EXPECT_EQ(edit.after->Value(u"a", u"K"), S("9"));
    EXPECT_EQ(edit.after->Value(u"c", u"K"), S("5"));
    EXPECT_EQ(edit.after->Value(u"b", u"J"), std::nullopt) << "only the first [b] counts";
    // A write to a section beyond the ones found yet hands on a file that reads as it should.
    const IniEdit later = edit.after->Write(u"c", u"K", u"7");
    ASSERT_NE(later.after, nullptr);
    expected.replace("K=5", "K=7");
    EXPECT_EQ(later.after->bytes(), expected);
    EXPECT_EQ(later.after->Value(u"b", u"K"), S("2"));
    // So does a write of a new section, which goes after the last line.
    const IniEdit added = IniText(c.file).Write(u"new", u"K", u"8");
    ASSERT_NE(added.after, nullptr);
    EXPECT_EQ(added.after->bytes(), c.file + c.added);
    EXPECT_EQ(added.after->Value(u"new", u"K"), S("8"));
  }
}

// How a written file comes to be: an edit of sections the file has hands its lines and
// sections on from the file before (so that the next read parses nothing); a new section, a
// removal or a Shift_JIS file is read afresh. The settings file on disk ends the same either
// way, and the cache keeps the file the write handed on.
struct HandOnCase {
  const char* name;
  QByteArray initial;
  QString section, key, value;
  bool remove;
  IniText::Origin origin;
};

LANVIK_CASE_PRINTS_ITS_NAME(HandOnCase)

const HandOnCase kHandOns[] = {
    {"ValueReplaced", "[S]\nK=1\n", S("S"), S("K"), S("2"), false, IniText::Origin::TakenOver},
    {"KeyAdded", "[S]\nK=1\n", S("S"), S("J"), S("2"), false, IniText::Origin::TakenOver},
    {"KeyAddedWhereTheLastLineHasNoEnd", "[S]\nK=1", S("S"), S("J"), S("2"), false,
     IniText::Origin::TakenOver},
    {"CrlfLines", "[S]\r\nK=1\r\n", S("S"), S("K"), S("2"), false, IniText::Origin::TakenOver},
    {"LoneCrLines", "[S]\rK=1\r[T]\rK=2\r", S("S"), S("K"), S("2"), false,
     IniText::Origin::TakenOver},
    {"ByteOrderMark", "\xEF\xBB\xBF[S]\nK=1\n", S("S"), S("K"), S("2"), false,
     IniText::Origin::TakenOver},
    {"SectionBeforeOnesNotYetFound", "[S]\nK=1\n[T]\nK=2\n[U]\nK=3\n", S("S"), S("K"), S("2"),
     false, IniText::Origin::TakenOver},
    {"SectionAfterOthers", "[S]\nK=1\n[T]\nK=2\n[U]\nK=3\n", S("U"), S("J"), S("2"), false,
     IniText::Origin::TakenOver},
    {"SectionNamedOtherwise", "[ s ]\nK=1\n", S("S"), S("K"), S("\"日本語\""), false,
     IniText::Origin::TakenOver},
    {"NewSection", "[S]\nK=1\n", S("T"), S("K"), S("2"), false, IniText::Origin::Read},
    {"Removal", "[S]\nK=1\nJ=2\n", S("S"), S("K"), QString(), true, IniText::Origin::Read},
    {"ShiftJisFile", "[S]\nK=\x93\xFA\x96\x7B\n", S("S"), S("K"), S("2"), false,
     IniText::Origin::Read},
};

class HandOn : public ::testing::TestWithParam<HandOnCase> {};

TEST_P(HandOn, TakesTheLinesOverWhereTheEditLeftThem) {
  const HandOnCase& c = GetParam();
  const IniText before(c.initial);
  (void)before.Value(c.section, c.key);  // a write reads first
  const IniEdit edit =
      c.remove ? before.Remove(c.section, c.key) : before.Write(c.section, c.key, c.value);
  ASSERT_EQ(edit.outcome, ProfileWrite::Written);
  EXPECT_EQ(edit.after->origin(), c.origin);
  EXPECT_EQ(edit.after->LayoutFound(true), IniText(edit.after->bytes()).LayoutFound(true));

  // Through the settings file on disk, the cache keeps what the write handed on.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  WriteBytes(path, c.initial);
  const std::vector<KeyWrite> writes = {{c.section, c.key, c.value, c.remove}};
  ASSERT_EQ(WriteProfileStrings(writes, path), ProfileWrite::Written);
  EXPECT_EQ(ReadBytes(path), edit.after->bytes());
  const std::shared_ptr<const IniText> cached = Load(path).text;
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->origin(), c.origin);
}

INSTANTIATE_TEST_SUITE_P(Table, HandOn, ::testing::ValuesIn(kHandOns), lanvik::test::CaseName{});

// The bytes this process has read so far, as the kernel counts them.
qint64 BytesRead() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : io.readAll().split('\n')) {
    if (line.startsWith("rchar: ")) return line.mid(7).toLongLong();
  }
  return -1;
}

// A file this process has just written is known as it wrote it, without reading it again,
// until another program writes to it; its times, too young to prove anything, are not needed.
TEST(WrittenFile, IsReadAgainOnlyWhenAnotherProgramWritesToIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  QByteArray bytes = "[S]\nK=1\n";
  while (bytes.size() < 200000) bytes += "[T" + QByteArray::number(bytes.size()) + "]\nK=1\n";
  WriteBytes(path, bytes);
  ASSERT_EQ(WritePrivateProfileString(u"S", u"K", u"2", path), 1);
  QString buffer;
  const qint64 before = BytesRead();
  ASSERT_EQ(GetPrivateProfileString(u"S", u"K", u"", buffer, 255, path), 1);
  EXPECT_EQ(buffer, u"2");
  EXPECT_LT(BytesRead() - before, 20000) << "the file was read again";
  // Another program's edit in place, of the same size, is seen at once.
  WriteBytes(path, QByteArray(bytes).replace("[S]\nK=1\n", "[S]\nK=3\n"));
  ASSERT_EQ(GetPrivateProfileString(u"S", u"K", u"", buffer, 255, path), 1);
  EXPECT_EQ(buffer, u"3");
}

struct RemoveCase {
  const char* name;
  QByteArray initial;
  const char *section, *key;
  QByteArray expected;
};

// A removal takes out the key's line, its line end with it, and nothing else.
TEST(Remove, TakesOutTheKeysLineAndNothingElse) {
  const RemoveCase cases[] = {
      {"Middle", "[S]\nA=1\nK=2\nB=3\n", "S", "k", "[S]\nA=1\nB=3\n"},
      {"CrLf", "[S]\r\nK=2\r\n[T]\r\nK=3\r\n", "s", "K", "[S]\r\n[T]\r\nK=3\r\n"},
      {"LastLineWithoutLineEnd", "[S]\nA=1\nK=2", "S", "K", "[S]\nA=1\n"},
      {"OnlyInItsSection", "[S]\nK=1\n[T]\nK=2\n", "T", "K", "[S]\nK=1\n[T]\n"},
  };
  for (const RemoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    const IniEdit edit = IniText(c.initial).Remove(S(c.section), S(c.key));
    EXPECT_EQ(edit.outcome, ProfileWrite::Written);
    ASSERT_NE(edit.after, nullptr);
    EXPECT_EQ(edit.after->bytes(), c.expected);
  }
  EXPECT_EQ(IniText("[S]\nA=1\n").Remove(u"S", u"K").outcome, ProfileWrite::Unchanged);
  EXPECT_EQ(IniText("[S]\nA=1\n").Remove(u"", u"A").outcome, ProfileWrite::Refused);
  const IniEdit all = IniText("[S]\n00=a\n01=b\n02=c\n")
                          .WriteAll({{S("S"), S("00"), S("a")},
                                     {S("S"), S("01"), S("c")},
                                     {S("S"), S("02"), QString(), true}});
  EXPECT_EQ(all.after->bytes(), "[S]\n00=a\n01=c\n");
}

TEST(WriteAll, OnTheFileReplacesItOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  test::WriteBytes(path, "[COMMON]\n00=\"a\"\n");
  ASSERT_EQ(WriteProfileStrings({{S("COMMON"), S("00"), S("\"b\"")},
                                 {S("COMMON"), S("01"), S("\"a\"")},
                                 {S("b"), S("00"), S("\" \"")}},
                                path),
            ProfileWrite::Written);
  EXPECT_EQ(test::ReadBytes(path), "[COMMON]\n00=\"b\"\n01=\"a\"\n\n[b]\n00=\" \"\n");
  EXPECT_EQ(WriteProfileStrings({{S("COMMON"), S("00"), S("\"b\"")}}, path),
            ProfileWrite::Unchanged);
  EXPECT_EQ(WriteProfileStrings({{S(""), S("00"), S("x")}}, path), ProfileWrite::Refused);
}

}  // namespace
}  // namespace lanvik::platform

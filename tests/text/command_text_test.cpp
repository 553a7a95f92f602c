// SPDX-License-Identifier: MIT
#include "text/command_text.h"
#include "support/cases.h"
#include "support/files.h"

#include <gtest/gtest.h>

namespace lanvik::text {
namespace {

// Checks three functions on command text, mostly from tables: GetCommandDir finds the folder of a
// command's program, SplitText takes a text apart at a separator, and OptionTextOfPick turns a
// file dialog's answer into text to append and a folder. Each table has its own row type, and a
// fixture with no state of its own hands one row at a time to a TEST_P body, which compares the
// result with what the row expects. Two plain tests cover the default arguments and the NUL
// separator.
struct DirCase {
  const char* name;
  const char* text;
  char separator;
  // Expected back when the program's word holds no separator: the text "cc -o x" gives "/", as
  // empty text does.
  const char* fallback;
  // Runs through the last separator and keeps it, with the quotes around the program taken off:
  // '/opt/my tools/cc' -v gives /opt/my tools/.
  const char* folder;
};

LANVIK_CASE_PRINTS_ITS_NAME(DirCase)

const DirCase kDirs[] = {
    // The Windows form.
    {"WinProgramWithArguments", "C:\\TOOLS\\CC.EXE -I C:\\INC\\ X.C", '\\', "C:\\", "C:\\TOOLS\\"},
    {"WinQuotedWithBlanks", "\"C:\\My Tools\\cc.exe\" -o a.exe", '\\', "C:\\", "C:\\My Tools\\"},
    {"WinQuotedAlone", "\"C:\\My Tools\\cc.exe\"", '\\', "C:\\", "C:\\My Tools\\"},
    {"WinBareName", "CC.EXE", '\\', "C:\\", "C:\\"},
    {"WinEmpty", "", '\\', "C:\\", "C:\\"},
    // Here.
    {"ProgramWithArguments", "/usr/bin/cc -I /opt/inc/ x.c", '/', "/", "/usr/bin/"},
    {"QuotedWithBlanks", "\"/home/u/My Tools/cc\" -o a", '/', "/", "/home/u/My Tools/"},
    {"QuotedWithoutClosingQuoteBeforeABlank", "\"/a b/c\"-x /d/e", '/', "/", "/a b/c\"-x /d/"},
    {"QuoteThenBlankFirst", "\" /x/y\"", '/', "/", " /x/"},
    {"BareName", "cc -o x", '/', "/", "/"},
    {"LeadingBlankScansEverything", " cc /opt/x/y", '/', "/", " cc /opt/x/"},
    {"FolderItself", "/usr/bin/", '/', "/", "/usr/bin/"},
    {"Empty", "", '/', "/", "/"},
    {"LoneQuote", "\"", '/', "/", "/"},
    {"TwoQuotes", "\"\"", '/', "/", "/"},
    {"RootProgram", "/cc", '/', "/", "/"},
    // Single quotes and backslashes: the program is the first word as the run splits it.
    {"SingleQuotedWithBlanks", "'/opt/my tools/cc' -v", '/', "/", "/opt/my tools/"},
    {"SingleQuotedAlone", "'/opt/my tools/cc'", '/', "/", "/opt/my tools/"},
    {"EscapedBlank", "/opt/my\\ tools/cc -v /a/b", '/', "/", "/opt/my tools/"},
    {"QuotedPartOfAWord", "/opt/'my tools'/cc -x /a/b", '/', "/", "/opt/my tools/"},
    {"QuotesOnlyInTheArguments", "/usr/bin/cc -D'X=/a b/' x.c", '/', "/", "/usr/bin/"},
    {"SingleQuoteInDoubleQuotes", "\"/opt/it's/cc\" -v", '/', "/", "/opt/it's/"},
    {"SingleQuotedFolderWithADoubleQuote", "'/opt/say \"hi\"/cc' -v", '/', "/", "/opt/say \"hi\"/"},
    // Stored by earlier versions: a backslash in double quotes is itself.
    {"BackslashInDoubleQuotes", "\"/opt/a\\b/cc\" -v /x/y", '/', "/", "/opt/a\\b/"},
    {"LeadingBlankThenQuotedProgram", " '/opt/x y/cc' /a/b", '/', "/", "/opt/x y/"},
    {"SingleQuotedBareName", "'cc' -o /x/y", '/', "/", "/"},
    {"EmptyFirstWord", "'' /x/y", '/', "/", "/"},
    {"CommandComNamesNoFolder", "COMMAND.COM /C '/x y/z'", '/', "/", "/"},
    // Being typed: an open quote closes at the end, a last backslash is nothing.
    {"QuoteLeftOpen", "'/opt/my tools/cc -v", '/', "/", "/opt/my tools/"},
    {"BackslashAtTheEnd", "/opt/bin/cc\\", '/', "/", "/opt/bin/"},
    {"WindowsTextHere", "C:\\TOOLS\\CC.EXE -I /inc/", '/', "/", "/"},
};

class CommandDir : public ::testing::TestWithParam<DirCase> {};

TEST_P(CommandDir, IsTheProgramsFolder) {
  const DirCase& c = GetParam();
  // The row's texts are read as UTF-8, but its separator is a single char read as Latin-1.
  EXPECT_EQ(GetCommandDir(QString::fromUtf8(c.text), QChar::fromLatin1(c.separator),
                          QString::fromUtf8(c.fallback)),
            QString::fromUtf8(c.folder));
}

// Makes one test of each row. gtest needs the names CaseName gives to be unique and made only of
// letters, digits and underscores, so a new row has to keep to that.
INSTANTIATE_TEST_SUITE_P(Table, CommandDir, ::testing::ValuesIn(kDirs), lanvik::test::CaseName{});

// Leaves out the separator and the fallback. The second text has no slash to cut at, so its result
// is the default fallback itself.
TEST(CommandDirDefaults, AreThePlatformsSeparatorAndRoot) {
  EXPECT_EQ(GetCommandDir(u"/usr/bin/cc -x"), u"/usr/bin/");
  EXPECT_EQ(GetCommandDir(u"cc"), u"/");
}

struct SplitCase {
  const char* name;
  // A view owns nothing, so a row's text has to outlive the table; the u"" literals do.
  QStringView text;
  SplitMode mode;
  // The highest number of fields to take; the rest of the text is dropped, so A|B|C|D with 2 gives
  // A and B.
  short max;
  QStringList fields;  // parts[1] to parts[count]
};

LANVIK_CASE_PRINTS_ITS_NAME(SplitCase)

QString S(const char* s) {
  return QString::fromUtf8(s);
}

// A separator ends a field and does not open another, so "A|B|" gives two fields even with
// KeepEmpty, where QString::split would give three. Between two separators KeepEmpty does give an
// empty field: "A||B" is three fields, or two with SkipEmpty.
const SplitCase kSplits[] = {
    {"TwoFields", u"A|B", SplitMode::KeepEmpty, 2000, {S("A"), S("B")}},
    {"LeadingSeparatorKeepsEmpty", u"|A", SplitMode::KeepEmpty, 2000, {S(""), S("A")}},
    {"LeadingSeparatorSkipped", u"|A", SplitMode::SkipEmpty, 2000, {S("A")}},
    {"TwoInARowKeepEmpty", u"A||B", SplitMode::KeepEmpty, 2000, {S("A"), S(""), S("B")}},
    {"TwoInARowSkipped", u"A||B", SplitMode::SkipEmpty, 2000, {S("A"), S("B")}},
    {"TrailingSeparatorGivesNoField", u"A|B|", SplitMode::KeepEmpty, 2000, {S("A"), S("B")}},
    {"Empty", u"", SplitMode::KeepEmpty, 2000, {}},
    {"NoSeparator", u"abc", SplitMode::KeepEmpty, 2000, {S("abc")}},
    {"MaxDropsTheRest", u"A|B|C|D", SplitMode::KeepEmpty, 2, {S("A"), S("B")}},
    {"MaxZero", u"A|B", SplitMode::KeepEmpty, 0, {}},
};

class Split : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Split, GivesTheFieldsAndKeepsTheWholeText) {
  const SplitCase& c = GetParam();
  const SplitResult r = SplitText(c.text, u'|', c.mode, c.max);
  EXPECT_EQ(r.count, c.fields.size());
  // The list's size follows the limit and not the fields found: A|B with a limit of 2000 has a
  // count of 2 and 2001 entries.
  EXPECT_EQ(r.parts.size(), c.max + 1);
  // Entry 0 is the whole text, so the fields start at 1. value() gives an empty string for a
  // missing entry, so a list that is too short fails the test instead of stopping the run.
  EXPECT_EQ(r.parts.value(0), c.text.toString());
  EXPECT_EQ(r.parts.mid(1, r.count), c.fields);
}

INSTANTIATE_TEST_SUITE_P(Table, Split, ::testing::ValuesIn(kSplits), lanvik::test::CaseName{});

TEST(SplitNul, TakesApartAMultiFileAnswer) {
  // Joined from pieces because S reads its argument as a C string and would stop at the first NUL.
  const QString answer = QStringLiteral("/home/u") + QChar(u'\0') + QStringLiteral("a b.txt") +
                         QChar(u'\0') + QStringLiteral("c.txt");
  const SplitResult r = SplitText(answer, QChar(u'\0'), SplitMode::KeepEmpty, 2000);
  EXPECT_EQ(r.count, 3);
  EXPECT_EQ(r.parts.mid(1, 3), (QStringList{S("/home/u"), S("a b.txt"), S("c.txt")}));
}

struct PickCase {
  const char* name;
  QString answer;     // as the file dialog control gives it
  QStringList paths;  // the picked files' full paths
  // When true, each picked path is written in full and quoted, the last one first. When false, the
  // answer's own text is expected in its own order, with quotes only around the parts that need
  // them: "/ a b;c" gives / a "b;c".
  bool longNames;
  const char* append;
  // Ends in a slash, and is "/" when nothing was picked. For the answer "/usr/bin a b" it is
  // /usr/, the text up to its last slash.
  const char* folder;
};

LANVIK_CASE_PRINTS_ITS_NAME(PickCase)

const QChar kNul(u'\0');
// The answer and the paths of a row tell of the same pick and have to agree. Quoting follows the
// path: double quotes as a rule, single quotes where it holds a double quote or a backslash, as
// /d/a\b becomes '/d/a\b'.
const PickCase kPicks[] = {
    {"OneFileIsQuoted",
     S("/home/u/a b.txt"),
     {S("/home/u/a b.txt")},
     true,
     "\"/home/u/a b.txt\"",
     "/home/u/"},
    {"SeveralAreQuotedPathsLastFirst",
     S("/d") + kNul + S("a") + kNul + S("b c"),
     {S("/d/a"), S("/d/b c")},
     true,
     "\"/d/b c\" \"/d/a\"",
     "/d/"},
    {"SeveralInTheRootKeepOneSeparator",
     S("/") + kNul + S("a") + kNul + S("b"),
     {S("/a"), S("/b")},
     true,
     "\"/b\" \"/a\"",
     "/"},
    {"OneFileWithAQuoteAndABlankInItsFolder",
     S("/a \" b/c"),
     {S("/a \" b/c")},
     true,
     "'/a \" b/c'",
     "/a \" b/"},
    {"WithoutLongNamesAsItCame",
     S("/usr/bin a b"),
     {S("/usr/bin/a"), S("/usr/bin/b")},
     false,
     "/usr/bin a b",
     "/usr/"},
    {"WithoutLongNamesOneFile",
     S("/usr/bin/a"),
     {S("/usr/bin/a")},
     false,
     "/usr/bin/a",
     "/usr/bin/"},
    {"WithoutLongNamesABlankIsQuoted",
     S("/my d/a b.txt"),
     {S("/my d/a b.txt")},
     false,
     "\"/my d/a b.txt\"",
     "/my d/"},
    {"WithoutLongNamesABackslashIsQuoted", S("/d/a\\b"), {S("/d/a\\b")}, false, "'/d/a\\b'", "/d/"},
    {"WithoutLongNamesSeveralQuotedWhereNeeded",
     S("/my d a b c"),
     {S("/my d/a"), S("/my d/b c")},
     false,
     "\"/my d\" a \"b c\"",
     "/my d/"},
    {"WithoutLongNamesSeveralInTheRoot",
     S("/ a b;c"),
     {S("/a"), S("/b;c")},
     false,
     "/ a \"b;c\"",
     "/"},
    {"NothingPicked", S(""), {}, false, "", "/"},
    {"NothingPickedWithLongNames", S(""), {}, true, "", "/"},
};

class Pick : public ::testing::TestWithParam<PickCase> {};

TEST_P(Pick, BecomesOptionTextAndTheNextFolder) {
  const PickCase& c = GetParam();
  // Both results come from one call, so a row checks the text and the folder together.
  const PickedFiles p = OptionTextOfPick(c.answer, c.paths, c.longNames);
  EXPECT_EQ(p.append, S(c.append));
  EXPECT_EQ(p.folder, S(c.folder));
}

INSTANTIATE_TEST_SUITE_P(Table, Pick, ::testing::ValuesIn(kPicks), lanvik::test::CaseName{});

}  // namespace
}  // namespace lanvik::text

// SPDX-License-Identifier: MIT
// The words of a command text and of a launch's request: no process is started.
#include "platform/system/command_words.h"
#include "support/cases.h"
#include "support/files.h"

#include <gtest/gtest.h>

namespace lanvik::platform {
namespace {

// The splitter: a shell's words, nothing expanded; double-quoted text, as earlier versions
// stored it (picked paths, Windows folders), means what it meant.
struct SplitCase {
  // Appears in the name of the generated test, so each row of the table needs its own.
  const char* name;
  const char* line;
  // Compared as a whole list, so order, count and empty words all matter. It is empty for a row
  // with a fault: "prog a\" gives no words at all, not "prog" alone.
  QStringList words;
  // The fields from here on have defaults, so an ordinary row stops after its words. Rows are
  // filled by position, so one that sets the shell flag must spell out the fault and the quote
  // before it.
  SplitFault fault = SplitFault::None;
  // The quote character still open when the line ended, or 0 if there is none. A backslash at the
  // end is a fault too, but leaves this at 0.
  char16_t openQuote = 0;
  // True for lines that start with COMMAND.COM and a separate /C, in either letter case. The rest
  // then stays one word behind "/bin/sh" and "-c", and a lone quote in it, as in x "y, is no
  // fault.
  bool shell = false;
};

LANVIK_CASE_PRINTS_ITS_NAME(SplitCase)

QString S(const char* s) {
  // Decodes as UTF-8 because the tables hold Japanese text; reading the bytes as Latin-1 would
  // garble it.
  return QString::fromUtf8(s);
}

constexpr auto kOpen = SplitFault::QuoteLeftOpen;

// Each line passes through two layers of escapes, the C++ literal's and then the splitter's.
// EarlierWindowsFolder reaches the splitter as xcopy "C:\TOOLS\" /s, where the backslash before
// the closing quote is plain text and the quote still closes. By the same rule x "C:\" "y closes
// its first pair, and the quote before y is the one left open.
const SplitCase kSplits[] = {
    {"Words", "prog a  b", {S("prog"), S("a"), S("b")}},
    {"TabsSeparateToo", "prog\ta\t b", {S("prog"), S("a"), S("b")}},
    {"TrailingBlankAddsNothing", "prog ", {S("prog")}},
    {"SingleQuotesKeepBlanks", "gcc '/tmp/my files/a.c'", {S("gcc"), S("/tmp/my files/a.c")}},
    {"SingleQuotesKeepEverything", "echo '\\ \" $x #'", {S("echo"), S("\\ \" $x #")}},
    {"BackslashKeepsTheNextCharacter",
     "cat my\\ file \\'a\\' \\\\",
     {S("cat"), S("my file"), S("'a'"), S("\\")}},
    {"QuotedPiecesMakeOneWord", "a\"b c\"'d e'f", {S("ab cd ef")}},
    {"EmptyQuotesAreAnEmptyWord", "prog '' \"\"", {S("prog"), S(""), S("")}},
    {"NothingIsExpanded",
     "echo $HOME ~ *.c `id` \"$PATH\" a|b;c>d",
     {S("echo"), S("$HOME"), S("~"), S("*.c"), S("`id`"), S("$PATH"), S("a|b;c>d")}},
    {"HashIsNoComment", "grep #include a.c", {S("grep"), S("#include"), S("a.c")}},
    {"NonAsciiWords", "cat 'メモ 1.txt' 日本", {S("cat"), S("メモ 1.txt"), S("日本")}},
    // What earlier versions stored: picked paths and typed folders in double quotes.
    {"EarlierQuotedProgramWithBlanks",
     "\"/my tools/cc\" -o x",
     {S("/my tools/cc"), S("-o"), S("x")}},
    {"EarlierQuotedPickGluedToText", "-x\"/home/u/my file.txt\"", {S("-x/home/u/my file.txt")}},
    {"EarlierSingleQuoteInDoubleQuotes", "cat \"/tmp/it's here\"", {S("cat"), S("/tmp/it's here")}},
    {"EarlierBackslashInDoubleQuotes", "cat \"/tmp/a\\b.txt\"", {S("cat"), S("/tmp/a\\b.txt")}},
    {"EarlierWindowsFolder", "xcopy \"C:\\TOOLS\\\" /s", {S("xcopy"), S("C:\\TOOLS\\"), S("/s")}},
    {"EarlierNetworkPath", "\"\\\\srv\\share\\a b\"", {S("\\\\srv\\share\\a b")}},
    {"EarlierDollarInDoubleQuotes", "echo \"$1 \\$2\"", {S("echo"), S("$1 \\$2")}},
    {"DoubleQuoteLeftOpen", "prog \"a b", {}, kOpen, u'"'},
    {"SingleQuoteLeftOpen", "echo don't", {}, kOpen, u'\''},
    {"QuoteLeftOpenAfterAnEarlierFolder", "x \"C:\\\" \"y", {}, kOpen, u'"'},
    {"BackslashAtTheEnd", "prog a\\", {}, SplitFault::BackslashAtEnd},
    {"BlanksOnly", "  \t ", {}},
    {"ShellRunsTheRest",
     "COMMAND.COM /C ls -l | wc",
     {S("/bin/sh"), S("-c"), S("ls -l | wc")},
     SplitFault::None,
     0,
     true},
    {"ShellLetterCaseIgnored",
     "command.com /c x \"y",
     {S("/bin/sh"), S("-c"), S("x \"y")},
     SplitFault::None,
     0,
     true},
    {"ShellNeedsBothWords", "COMMAND.COM /Cx", {S("COMMAND.COM"), S("/Cx")}},
    {"NotepadIsTheDesktopsOpener", "NOTEPAD.EXE /tmp/a b", {S("xdg-open"), S("/tmp/a"), S("b")}},
    {"NotepadLetterCaseIgnored", "notepad.exe x", {S("xdg-open"), S("x")}},
};

class SplitCommand : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommand, GivesTheWords) {
  const CommandWords w = SplitCommandLine(S(GetParam().line));
  // These are expectations, not assertions, so a failing row reports its words, fault, quote and
  // shell flag together.
  EXPECT_EQ(w.words, GetParam().words);
  EXPECT_EQ(w.fault, GetParam().fault);
  // QChar(0) is the null character, so rows without an open quote also check that none is
  // reported.
  EXPECT_EQ(w.openQuote, QChar(GetParam().openQuote));
  EXPECT_EQ(w.throughShell, GetParam().shell);
}

// GoogleTest wants the generated names unique and made of ASCII letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, SplitCommand, ::testing::ValuesIn(kSplits),
                         lanvik::test::CaseName{});

// A launch's request is split once, as one line: its command text and its options' text, a
// blank between them; the COM box hands that line to the shell as it is, whatever it begins
// with; arguments are one word each, quoted into the shell's line.
struct RequestCase {
  const char* name;
  const char* command;
  // An empty text adds no word: "cc" with no options stays the single word "cc".
  const char* options;
  // The state of the COM box. False does not rule out the shell: "command.com /c echo" with "x"
  // still becomes /bin/sh, -c, "echo x".
  bool shell;
  // Never split or read for quotes: "it's" arrives as one word and opens no quote. In a shell line
  // /tmp/my $file becomes '/tmp/my $file', so the shell neither splits nor expands it.
  QStringList arguments;
  QStringList words;
  SplitFault fault = SplitFault::None;
  const char* line = "";  // the line a message names, when it is not the words' own
};

LANVIK_CASE_PRINTS_ITS_NAME(RequestCase)

const RequestCase kRequests[] = {
    {"CommandAndOptions",
     "cc -c",
     "-o x a.c",
     false,
     {},
     {S("cc"), S("-c"), S("-o"), S("x"), S("a.c")}},
    {"NoOptions", "cc", "", false, {}, {S("cc")}},
    {"AQuoteOpenedInTheCommandClosesInTheOptions",
     "\"/my tools/cc",
     "-x\" y",
     false,
     {},
     {S("/my tools/cc -x"), S("y")}},
    {"AQuoteLeftOpenInTheOptions", "cc", "'a", false, {}, {}, kOpen, "cc 'a"},
    {"ShellTakesTheWholeLine", "ls -l", "| wc", true, {}, {S("/bin/sh"), S("-c"), S("ls -l | wc")}},
    {"ShellLineIsNotSplit", "echo", "'a", true, {}, {S("/bin/sh"), S("-c"), S("echo 'a")}},
    {"ShellLineBeginningWithCommandComIsTheShells",
     "COMMAND.COM /C echo",
     "x",
     true,
     {},
     {S("/bin/sh"), S("-c"), S("COMMAND.COM /C echo x")}},
    {"CommandComLineWithoutTheBoxStillRunsThroughTheShell",
     "command.com /c echo",
     "x",
     false,
     {},
     {S("/bin/sh"), S("-c"), S("echo x")}},
    {"ArgumentsAreWordsOfTheirOwn",
     "vi -R",
     "",
     false,
     {S("/tmp/my file"), S("it's")},
     {S("vi"), S("-R"), S("/tmp/my file"), S("it's")}},
    {"ArgumentsAreQuotedIntoTheShellsLine",
     "COMMAND.COM /C cat",
     "",
     false,
     {S("/tmp/my $file")},
     {S("/bin/sh"), S("-c"), S("cat '/tmp/my $file'")}},
    {"NotepadIsTheDesktopsOpener",
     "NOTEPAD.EXE",
     "",
     false,
     {S("/tmp/a")},
     {S("xdg-open"), S("/tmp/a")}},
};

class RequestWords : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestWords, AreSplitOnceAsOneLine) {
  const RequestCase& c = GetParam();
  const CommandWords w = LaunchWords(S(c.command), S(c.options), c.shell, c.arguments);
  // The shell's part shows in the words themselves, which then begin with "/bin/sh" and "-c".
  EXPECT_EQ(w.words, c.words);
  EXPECT_EQ(w.fault, c.fault);
  // A row that leaves the line empty skips this check. The open-quote row expects "cc 'a", command
  // and options joined, because the quote may open in one and be missed in the other.
  if (*c.line) EXPECT_EQ(w.line, S(c.line));
}

INSTANTIATE_TEST_SUITE_P(Table, RequestWords, ::testing::ValuesIn(kRequests),
                         lanvik::test::CaseName{});

}  // namespace
}  // namespace lanvik::platform

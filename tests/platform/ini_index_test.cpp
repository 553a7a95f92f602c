// SPDX-License-Identifier: MIT
// The index of a settings file's lines and sections, and its hand-over to the bytes an edit
// makes: small files, edited as a write edits them, the new index compared with one read afresh.
#include "platform/ini/ini_index.h"
#include "support/cases.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace lanvik::platform::ini {
namespace {

// One edit: the old lines [first, last) become `text`.
struct Edit {
  int first, last;
  const char* text;
};

struct HandOverCase {
  const char* name;
  const char* before;
  std::vector<const char*> lookUps;  // sections looked up before the edit
  std::vector<Edit> edits;
  bool exact;  // whether the hand-over can show its index exact
  bool localeText = false;
  bool swapped = false;    // the first two splices handed over in the wrong order
  int misplaced = 0;       // the first splice said to lie this many bytes from where it does
  const char* added = "";  // bytes after the edits that no splice tells of
  bool whole = false;      // the old file's lines split whole (a file read in another encoding)
};

LANVIK_CASE_PRINTS_ITS_NAME(HandOverCase)

std::unique_ptr<IniIndex> IndexOf(const QByteArray& bytes) {
  return std::make_unique<IniIndex>(bytes, bytes, 0);
}

// The bytes after the edits, and the splices that tell the hand-over where they went.
std::pair<QByteArray, std::vector<Splice>> Apply(const QByteArray& before,
                                                 const std::vector<Edit>& edits) {
  const Layout lines = IndexOf(before)->LayoutFound(true);
  const auto start = [&](int line) {
    return line < static_cast<int>(lines.lines.size()) ? lines.lines[static_cast<size_t>(line)][0]
                                                       : before.size();
  };
  QByteArray after;
  std::vector<Splice> splices;
  qsizetype copied = 0;
  for (const Edit& e : edits) {
    after += before.mid(copied, start(e.first) - copied);
    const qsizetype begin = after.size();
    after += e.text;
    splices.push_back({e.first, e.last, begin, after.size()});
    copied = start(e.last);
  }
  after += before.mid(copied);
  return {after, splices};
}

const HandOverCase kHandOvers[] = {
    {"ValueReplaced", "[A]\nK=1\n[B]\nK=2\n", {"A"}, {{0, 2, "[A]\nK=10\n"}}, true},
    {"KeyAddedMovesTheLinesAfterIt",
     "[A]\nK=1\n[B]\nK=2\n[C]\nK=3\n",
     {"C", "A"},
     {{0, 2, "[A]\nK=1\nJ=2\n"}},
     true},
    {"TwoSectionsEdited",
     "[A]\nK=1\n[B]\nK=2\n[C]\nK=3\n",
     {"A", "C"},
     {{0, 2, "[A]\nK=one\n"}, {4, 6, "[C]\nK=3\nL=4\n"}},
     true},
    {"LinesNotYetSplitLieBeyondTheEdit",
     "[A]\nK=1\n[B]\nK=2\n[C]\nK=3\n[D]\nK=4\n",
     {"A"},
     {{0, 2, "[A]\nK=1\nJ=22\n"}},
     true},
    {"LinesBeforeTheFirstHeader", "; note\n[A]\nK=1\n", {"A"}, {{1, 3, "[A]\nK=2\n"}}, true},
    {"CrlfLines", "[A]\r\nK=1\r\n[B]\r\nK=2\r\n", {"A"}, {{0, 2, "[A]\r\nK=22\r\n"}}, true},
    {"ANewHeaderAmongTheLines", "[A]\nK=1\n[B]\nK=2\n", {"A"}, {{0, 2, "[A]\n[X]\n"}}, false},
    {"AHeaderEditedAway", "[A]\nK=1\n[B]\nK=2\n", {"B", "A"}, {{2, 4, "K=2\n"}}, false},
    {"NothingLookedUpYet", "[A]\nK=1\n", {}, {{0, 0, "; top\n"}}, false},
    {"ASpliceNotWhereItsLinesWere",
     "[A]\nK=1\nJ=1\n[B]\n",
     {"A"},
     {{1, 2, "K=2\n"}},
     false,
     false,
     false,
     4},
    {"BytesNoSpliceTellsOf",
     "[A]\nK=1\n",
     {"A"},
     {{0, 2, "[A]\nK=2\n"}},
     false,
     false,
     false,
     0,
     "J=3\n"},
    {"HeadersLookedForInLinesSplitWhole",
     "[A]\nK=1\n[B]\nK=2\n[C]\nK=3\n",
     {"A"},
     {{0, 2, "[A]\nK=1\nJ=2\n"}},
     true,
     false,
     false,
     0,
     "",
     true},
    {"AfterALastLineWithoutItsEnd", "[A]\nK=1", {"A"}, {{2, 2, "J=2\n"}}, false},
    {"ANewLastLineRunningIntoTheNext", "[A]\nK=1\n[B]\nK=2\n", {"B"}, {{0, 2, "[A]\nK=1"}}, false},
    {"TheFirstHalfOfACrlfBeforeTheNextLine",
     "[A]\nK=1\n\n[B]\n",
     {"B"},
     {{0, 2, "[A]\nK=1\r"}},
     false},
    {"TheSecondHalfOfACrlfAfterTheLineBefore",
     "[A]\rK=1\r[B]\r",
     {"B"},
     {{1, 2, "\nK=2\r"}},
     false},
    {"SplicesOutOfOrder",
     "[A]\nK=1\n[B]\nK=2\n",
     {"B"},
     {{0, 2, "[A]\nK=3\n"}, {2, 4, "[B]\nK=3\n"}},
     false,
     false,
     true},
    {"TextInvalidInTheLocale", "[A]\nK=1\n", {"A"}, {{0, 2, "[A]\nK=\xff\n"}}, false, true},
};

class HandOver : public ::testing::TestWithParam<HandOverCase> {};

// An exact hand-over gives the index a fresh reading of the new bytes gives, having found at
// least as much as the old one had, without looking again; one that cannot be shown exact
// gives nothing, and the new bytes are read afresh.
TEST_P(HandOver, GivesTheFreshIndexOrNothing) {
  const HandOverCase& c = GetParam();
  const QByteArray before(c.before);
  // A deep copy of the bytes as their text: the lines are split whole, as those of a file read
  // in another encoding are.
  const std::unique_ptr<IniIndex> old =
      c.whole ? std::make_unique<IniIndex>(before, QByteArray(before.constData(), before.size()), 0)
              : IndexOf(before);
  for (const char* name : c.lookUps) (void)old->FindSection(QString::fromUtf8(name));
  const Layout known = old->LayoutFound(false);

  auto [after, splices] = Apply(before, c.edits);
  if (c.swapped) std::swap(splices[0], splices[1]);
  splices[0].begin = std::min(splices[0].begin + c.misplaced, splices[0].end);
  after += c.added;

  const std::unique_ptr<IniIndex> handed = old->HandedOver(after, splices, c.localeText);
  if (!c.exact) {
    EXPECT_EQ(handed, nullptr);
    return;
  }
  ASSERT_NE(handed, nullptr);
  const Layout taken = handed->LayoutFound(false);
  EXPECT_EQ(taken.sections.size(), known.sections.size()) << "the sections found are taken over";
  EXPECT_EQ(taken.index.size(), known.index.size());
  EXPECT_EQ(handed->LayoutFound(true), IndexOf(after)->LayoutFound(true));
  // And it reads as a fresh one does.
  for (const char* name : {"A", "B", "C", "D", "X"}) {
    const QString section = QString::fromUtf8(name);
    EXPECT_EQ(handed->FindSection(section), IndexOf(after)->FindSection(section)) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HandOver, ::testing::ValuesIn(kHandOvers),
                         lanvik::test::CaseName{});

// A key is found in its section, by its folded name, whether the section is looked through or
// indexed (after its first few reads).
TEST(IniIndexKeys, AreFoundLookedThroughAndIndexed) {
  const QByteArray bytes("[A]\nK=1\n[B]\n k = two \nK=3\n");
  const std::unique_ptr<IniIndex> index = IndexOf(bytes);
  const int b = index->FindSection(u"b");
  ASSERT_EQ(b, 2);
  for (int read = 0; read < 4; ++read) {
    const std::optional<IniIndex::Key> key = index->FindKey(b, FoldName(u"K"));
    ASSERT_TRUE(key) << "read " << read;
    EXPECT_EQ(bytes.mid(key->valueBegin, key->valueEnd - key->valueBegin), "two") << read;
    EXPECT_FALSE(index->FindKey(b, FoldName(u"J"))) << read;
  }
}

// The headers are found a few sections at a time on a thread of its own while reads go on, as
// at start-up: each read finds what a read of the file indexed whole finds, and the index ends
// as one found whole.
TEST(IniIndexSections, FoundAheadWhileReadsGoOnAreTheWholeFilesSections) {
  QByteArray bytes("K=top\n");
  for (int i = 0; i < 300; ++i) {
    bytes += (i % 7 == 0 ? "  [S" : "[S") + QByteArray::number(i % 250) + "]\r\n";
    bytes += "K=" + QByteArray::number(i) + "\n; note\n\n";
  }
  const std::unique_ptr<IniIndex> whole = IndexOf(bytes);
  const Layout expected = whole->LayoutFound(true);
  const std::unique_ptr<IniIndex> index = IndexOf(bytes);
  std::thread ahead([&] { index->FindAllSections(); });
  const auto value = [](const IniIndex& in, QStringView section) -> QByteArray {
    const int s = in.FindSection(section);
    if (s < 0) return "none";
    const std::optional<IniIndex::Key> key = in.FindKey(s, FoldName(u"k"));
    return key ? in.text().mid(key->valueBegin, key->valueEnd - key->valueBegin) : "no key";
  };
  for (const char16_t* name :
       {u"", u"S0", u"S299", u"s249", u"S3", u"S120", u"S7", u"S300", u"S249", u"S0"}) {
    EXPECT_EQ(value(*index, name), value(*whole, name)) << QString::fromUtf16(name).toStdString();
  }
  ahead.join();
  EXPECT_EQ(index->LayoutFound(false), expected);
  // With no read between, the read ahead alone finds every line and section.
  const std::unique_ptr<IniIndex> alone = IndexOf(bytes);
  alone->FindAllSections();
  EXPECT_EQ(alone->LayoutFound(false), expected);
}

}  // namespace
}  // namespace lanvik::platform::ini

// SPDX-License-Identifier: MIT
#include "settings/settings.h"
#include "settings/places.h"
#include "support/cases.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/log_capture.h"

#include <QTemporaryDir>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace lanvik::settings {
namespace {

using platform::BoxState;

// Checks how settings texts are read as numbers and box states, how the settings file is written
// and read back, and where it is placed. Two tables feed parameterized tests, while the file tests
// share a fixture that gives each its own temporary folder and a Settings on a path inside it.
// Some file tests write through Settings and others put raw bytes in place first; most then
// compare the file byte for byte, so key order, quoting and line ends all count.
struct NumberCase {
  const char* name;
  const char16_t* text;
  // Zero is also the result for text with no usable number at its start, so "abc" and "" expect
  // the same value.
  double value;
};

LANVIK_CASE_PRINTS_ITS_NAME(NumberCase)

const NumberCase kNumbers[] = {
    {"Plain", u"1500", 1500},
    {"LeadingBlanks", u"   42", 42},
    {"LeadingTab", u"\t7", 7},
    {"Negative", u"-300", -300},
    {"TrailingText", u"12abc", 12},
    {"Fraction", u"2.5", 2.5},
    {"NoNumber", u"abc", 0},
    {"Empty", u"", 0},
    {"SignOnly", u"-", 0},
    {"Hexadecimal", u"0x1F", 0},
    {"Infinity", u"inf", 0},
    {"Exponent", u"1e3", 1000},
    {"ExponentWithoutDigits", u"5e", 5},
    {"FullWidthDigits", u"１２", 0},
    {"Huge", u"1e999", 0},
};

class Number : public ::testing::TestWithParam<NumberCase> {};

TEST_P(Number, ReadsAsTheLeadingDecimalNumber) {
  // Reading stops at the first character that cannot continue the number: "12abc" gives 12, and
  // "5e" gives 5 because the exponent has no digits. "1e999" is beyond a double and gives 0, not
  // infinity.
  EXPECT_DOUBLE_EQ(ReadNumber(GetParam().text), GetParam().value);
}

// CaseName ends each test's name with the case's name, so names must be unique in the table and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, Number, ::testing::ValuesIn(kNumbers), lanvik::test::CaseName{});

TEST(BoxStates, RoundAndShowAnythingElseAsUnchecked) {
  EXPECT_EQ(ReadBoxState(u"0"), BoxState::Unchecked);
  EXPECT_EQ(ReadBoxState(u"1"), BoxState::Checked);
  EXPECT_EQ(ReadBoxState(u"2"), BoxState::Greyed);
  EXPECT_EQ(ReadBoxState(u"1.4"), BoxState::Checked);
  EXPECT_EQ(ReadBoxState(u"2.5"), BoxState::Greyed);  // half to even
  // A number past the last state is not clamped to Greyed; it falls back to Unchecked.
  EXPECT_EQ(ReadBoxState(u"7"), BoxState::Unchecked);
  EXPECT_EQ(ReadBoxState(u"-1"), BoxState::Unchecked);
  EXPECT_EQ(ReadBoxState(u"yes"), BoxState::Unchecked);
  EXPECT_EQ(BoxStateText(BoxState::Greyed), u"2");
}

// Small indexes are padded with a zero, 7 becoming "07", so the keys have one width and sort as
// text in list order.
TEST(ListKeys, AreTheLastTwoDigits) {
  EXPECT_EQ(ListKey(0), u"00");
  EXPECT_EQ(ListKey(7), u"07");
  EXPECT_EQ(ListKey(20), u"20");
  EXPECT_EQ(ListKey(99), u"99");
}

class SettingsFile : public ::testing::Test {
 protected:
  // Members are initialised in this order and each needs the one before it: the path lies in the
  // folder, and the settings take the path. Destruction runs backwards, so the settings go before
  // the folder is removed.
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  Settings settings{path};
};

TEST_F(SettingsFile, QuotedValuesKeepTheirBlanks) {
  settings.WriteQuoted(kCommon, u"00", u" ");
  // This value has quotes of its own. Writing adds one outer pair and reading removes only that
  // pair, so the inner quotes survive.
  settings.WriteQuoted(kCommon, u"01", u"\"/my tools/cc\" -a");
  EXPECT_EQ(test::ReadBytes(path), "[COMMON]\n00=\" \"\n01=\"\"/my tools/cc\" -a\"\n");
  // The default "x" differs from the stored value, so a key that was not found cannot pass for a
  // blank.
  EXPECT_EQ(settings.Read(kCommon, u"00", u"x"), u" ");
  EXPECT_EQ(settings.Read(kCommon, u"01", u"x"), u"\"/my tools/cc\" -a");
}

// The program's own values come back whole, whatever their length and whatever characters
// they hold; only the geometry reads are cut, to 9 characters.
TEST_F(SettingsFile, ReadsTakeTheWholeValue) {
  const QString values[] = {
      QString(300, u'a'),              // an option text beyond 254 characters
      QStringLiteral("/home/𠮷田/"),   // the folder keeps its final "/"
      QStringLiteral("-m \"😀😀 あ\""),  // emoji in a history entry
  };
  for (const QString& value : values) {
    // Each pass overwrites the same key, so a value left from the pass before would fail the
    // comparison.
    settings.WriteQuoted(kCommon, u"00", value);
    EXPECT_EQ(settings.Read(kCommon, u"00", u""), value);
  }
  settings.WriteBare(kCommon, key::kTop, u"12345678901");
  EXPECT_EQ(settings.ReadGeometry(key::kTop), u"123456789");
  const QString kichi = QStringLiteral("𠮷");  // two UTF-16 units, one character
  // Twelve characters are 24 UTF-16 units. Nine characters are 18 units; a cut at nine units would
  // end in the middle of a surrogate pair.
  settings.WriteBare(kCommon, key::kLeft, kichi.repeated(12));
  EXPECT_EQ(settings.ReadGeometry(key::kLeft), kichi.repeated(9));
  // WIDTH was not written, so this is the geometry default.
  EXPECT_EQ(settings.ReadGeometry(key::kWidth), u"0");
}

// Storing what is already stored costs no write: the file keeps its inode and its bytes.
TEST_F(SettingsFile, ValueStoredAsItWouldBeWrittenIsNotWrittenAgain) {
  // A file replaced by a new one gets another inode even when its bytes are the same, which
  // comparing the bytes alone would miss.
  const auto inode = [&] {
    // Zeroed, so that a failed stat yields inode 0 and not leftover memory.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
  };
  // A geometry value as quit writes it, with its leading blank; and an entry holding bytes that
  // are valid in no encoding, read back with replacement characters.
  test::WriteBytes(path, "[COMMON]\nTOP= 120\n00=\"/bin/ls\"\n[/bin/ls]\n00=\"-l \xFF\xFE\"\n");
  const QByteArray before = test::ReadBytes(path);
  const ino_t was = inode();
  settings.WriteBare(kCommon, key::kTop, u" 120");
  // The invalid bytes are now replacement characters, and encoding those does not give \xFF\xFE
  // back. The write below must therefore count as unchanged by its decoded text, or the original
  // bytes would be lost.
  const QString option = settings.Read(u"/bin/ls", u"00", u"");
  settings.WriteQuotedAll({{kCommon.toString(), QStringLiteral("00"), QStringLiteral("/bin/ls")},
                           {QStringLiteral("/bin/ls"), QStringLiteral("00"), option}});
  EXPECT_EQ(test::ReadBytes(path), before);
  EXPECT_EQ(inode(), was);
}

// One row of the placement table. Its paths are relative to the test's temporary folder, and the
// test's path helper expands the placeholders in both expected results.
struct PlacesCase {
  const char* name;
  const char* programDir;  // in the test's folder
  const char* named;       // --settings, or empty
  const char* iniPath;     // "%C" the user's config folder, "%K" the user's cache folder
  const char* resultDir;
};

LANVIK_CASE_PRINTS_ITS_NAME(PlacesCase)

const PlacesCase kPlaces[] = {
    {"BesideAProgramInAWritableFolder", "bin", "", "bin/LANVIK.INI", "bin"},
    {"InTheUsersFoldersWhenTheProgramsFolderCannotBeWritten", "gone/bin", "",
     "%C/lanvik/LANVIK.INI", "%K/lanvik"},
    {"ANamedFileWithResultsBesideIt", "gone/bin", "etc/my.ini", "etc/my.ini", "etc"},
    {"ANamedFileInAFolderNotThere", "bin", "gone/my.ini", "gone/my.ini", "%K/lanvik"},
};

class Place : public ::testing::TestWithParam<PlacesCase> {};

// The settings file stays next to the program where it can (a portable Lanvik); otherwise it
// goes to the user's XDG folders, which are made at once.
TEST_P(Place, IsChosenAsTheUserExpects) {
  QTemporaryDir dir;
  // Both variables point into the temporary folder, so the user's real configuration and cache
  // stay untouched. They must be set before ChoosePlaces runs.
  const test::ScopedEnvironment configHome(
      "XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
  const test::ScopedEnvironment cacheHome("XDG_CACHE_HOME",
                                          QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
  // Only these two exist. "gone" is left out on purpose: a missing folder cannot be written even
  // by root, whom permission bits would not stop.
  for (const char* folder : {"bin", "etc"}) QDir(dir.path()).mkdir(QString::fromUtf8(folder));
  // Joins first and replaces afterwards: "%C/lanvik/LANVIK.INI" becomes DIR/%C/lanvik/LANVIK.INI,
  // then DIR/config/lanvik/LANVIK.INI.
  const auto path = [&](const char* s) {
    return dir.filePath(QString::fromUtf8(s))
        .replace(dir.filePath(QStringLiteral("%C")), dir.filePath(QStringLiteral("config")))
        .replace(dir.filePath(QStringLiteral("%K")), dir.filePath(QStringLiteral("cache")));
  };
  const PlacesCase& c = GetParam();
  const Places places = ChoosePlaces(path(c.programDir), *c.named ? path(c.named) : QString());
  EXPECT_EQ(places.iniPath, path(c.iniPath));
  EXPECT_EQ(places.resultDir, path(c.resultDir));
  // The test does not make the cache folder, so in those cases ChoosePlaces must have created it.
  EXPECT_TRUE(QFileInfo(places.resultDir).isDir());
  // Only a file named by the user may lie in a folder that is not there, as "gone/my.ini" does.
  EXPECT_TRUE(QFileInfo(places.iniPath).absoluteDir().exists() || *c.named);
}

INSTANTIATE_TEST_SUITE_P(Table, Place, ::testing::ValuesIn(kPlaces), lanvik::test::CaseName{});

// Turned on, the settings' log says which file was chosen, and why it is not the one beside the
// program.
TEST(PlaceLog, NamesTheChosenFileAndWhy) {
  QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("config"));
  const test::ScopedEnvironment configHome("XDG_CONFIG_HOME", QFile::encodeName(config));
  const test::ScopedEnvironment cacheHome("XDG_CACHE_HOME",
                                          QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
  // Must exist before ChoosePlaces is called, to catch what that call logs.
  const test::LogCapture log;
  // The program's folder does not exist, which forces the fallback whose reason the log must give.
  const Places places = ChoosePlaces(dir.filePath(QStringLiteral("gone/bin")), QString());
  EXPECT_EQ(places.iniPath, config + QStringLiteral("/lanvik/LANVIK.INI"));
  EXPECT_TRUE(
      log.text().startsWith(QStringLiteral("lanvik.settings: settings file ") + places.iniPath))
      << log.text().toStdString();
  EXPECT_TRUE(log.text().contains(QStringLiteral("cannot be written"))) << log.text().toStdString();
}

TEST_F(SettingsFile, TheFirstStartWritesItsValuesInOrderAsOneFile) {
  settings.WriteFirstStart(QStringLiteral("/opt/lanvik/bin"));
  EXPECT_EQ(test::ReadBytes(path),
            "[COMMON]\nTOP=0\nLEFT=0\nWIDTH=4140\nOUTFILE=\"/opt/lanvik/bin/LVKTMP.TXT\"\n"
            "ERRFILE=\"/opt/lanvik/bin/LVKERR.TXT\"\nEDITOR=\"NOTEPAD.EXE\"\n");
}

TEST_F(SettingsFile, AnExecutablesFlagsAreReadWithTheirDefaultsOrMadeForANewOne) {
  EXPECT_EQ(settings.ReadFlags(QStringLiteral("/bin/cc")), std::nullopt) << "not known yet";
  // Called before the flags are written, which is why OPTDIR comes first in the section.
  settings.KeepPickerFolder(QStringLiteral("/bin/cc"));
  settings.WriteNewExecutableFlags(QStringLiteral("/bin/cc"));
  // The repeat must neither add a second OPTDIR nor move the first one.
  settings.KeepPickerFolder(QStringLiteral("/bin/cc"));
  EXPECT_EQ(test::ReadBytes(path),
            "[/bin/cc]\nOPTDIR=\"/\"\nDOS=\"0\"\nSTDOUT=\"0\"\n"
            "STDERR=\"0\"\nVIEW=\"0\"\nLFN=\"0\"\n");
  // Replaces the file without going through Settings, so the next read has to see what is on disk
  // now.
  test::WriteBytes(path, "[/bin/ls]\nDOS=\"1\"\nSTDERR=\"2\"\n");
  const auto flags = settings.ReadFlags(QStringLiteral("/bin/ls"));
  // Stops the test here if there are no flags, since the lines below dereference the optional.
  ASSERT_TRUE(flags.has_value());
  EXPECT_EQ(flags->dos, u"1");
  EXPECT_EQ(flags->stdOut, u"0");
  EXPECT_EQ(flags->stdErr, u"2");
  // A missing VIEW reads as "1", although a new executable is given "0"; a missing STDOUT reads as
  // "0".
  EXPECT_EQ(flags->view, u"1");
  // A missing LFN stays distinct from a stored "0".
  EXPECT_EQ(flags->lfn, std::nullopt);
}

TEST_F(SettingsFile, SectionsDifferingOnlyInLetterCaseAreOne) {
  settings.WriteQuoted(u"/usr/bin/CC", key::kDos, u"1");
  EXPECT_EQ(settings.Read(u"/usr/bin/cc", key::kDos, u""), u"1");
}

}  // namespace
}  // namespace lanvik::settings

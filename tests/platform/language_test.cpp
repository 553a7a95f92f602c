// SPDX-License-Identifier: MIT
// The interface's language from the user's list, and the texts in it.
#include "platform/system/language.h"
#include "support/cases.h"
#include "texts.h"

#include <gtest/gtest.h>

namespace lanvik::platform {
namespace {

// QLocale::uiLanguages() as Qt gives it for the user's variables: English only when the list
// names it before Japanese; Japanese, the interface as specified, wherever it names neither.
struct LanguageCase {
  const char* name;
  const char* list;  // the languages, separated by ","
  Language language;
};

LANVIK_CASE_PRINTS_ITS_NAME(LanguageCase)

const LanguageCase kLanguages[] = {
    {"TheCLocale", "C", Language::Japanese},
    {"NoList", "", Language::Japanese},
    {"Japanese", "ja-JP,ja-Jpan-JP,ja", Language::Japanese},
    {"German", "de-DE,de-Latn-DE,de", Language::Japanese},
    {"English", "en-US,en-Latn-US,en", Language::English},
    {"BritishEnglish", "en-GB,en-Latn-GB", Language::English},
    {"EnglishBeforeJapanese", "en,en-Latn-US,en-US,ja,ja-Jpan-JP,ja-JP", Language::English},
    {"JapaneseBeforeEnglish", "ja,ja-Jpan-JP,ja-JP,en,en-Latn-US,en-US", Language::Japanese},
    {"GermanThenEnglish", "de,de-Latn-DE,de-DE,en,en-Latn-US,en-US", Language::English},
    {"PortugueseThenJapanese", "pt-BR,pt-Latn-BR,pt,ja,ja-Jpan-JP,ja-JP", Language::Japanese},
};

class Languages : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(Languages, EnglishOnlyWhenItComesBeforeJapanese) {
  const LanguageCase& c = GetParam();
  EXPECT_EQ(LanguageOf(QString::fromUtf8(c.list).split(u',', Qt::SkipEmptyParts)), c.language);
}

INSTANTIATE_TEST_SUITE_P(Table, Languages, ::testing::ValuesIn(kLanguages), test::CaseName{});

// The English texts are compiled in; as long as they are in use every text is English, and the
// Japanese ones come back after.
TEST(InterfaceTexts, EnglishWhileInUseThenJapaneseAgain) {
  {
    const InterfaceTexts english(Language::English);
    EXPECT_EQ(texts::kCmdExec.toString(), u"&Add");
    EXPECT_EQ(QString(texts::kSetCaption), u"Lanvik Settings");
    EXPECT_EQ(texts::kEndedWithStatus.arg(u"make").arg(2).arg(u"0.4"),
              u"make: exit status 2 (0.4 s)");
  }
  EXPECT_EQ(texts::kCmdExec.toString(), u"追加（&A）");
  {
    const InterfaceTexts japanese(Language::Japanese);
    EXPECT_EQ(texts::kCmdExec.toString(), u"追加（&A）");
    EXPECT_EQ(texts::kTipToFile.arg(u"/tmp/%1.txt"), u"出力結果を/tmp/%1.txtに出力");
  }
}

}  // namespace
}  // namespace lanvik::platform

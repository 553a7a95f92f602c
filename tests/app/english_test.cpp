// SPDX-License-Identifier: MIT
// The windows in English: every caption, tool tip, title, filter, message and notification is
// the translation the tree's .ts file gives the Japanese text, and none is left Japanese.
#include "app/app_fixture.h"
#include "dialogs/add_exec_dialog.h"
#include "dialogs/settings_dialog.h"
#include "platform/system/language.h"
#include "support/files.h"

#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <set>

namespace lanvik::app {
namespace {

using dialogs::AddExecDialog;
using dialogs::SettingsDialog;

// Checks the English interface against a table read from lanvik_en.ts while the tests run. The
// fixture builds the English interface texts and the table before a test body starts, so both
// exist when Start() makes the main window. Each test then compares what the windows show with
// En(), and ExpectEnglish() separately looks for Japanese characters, which also covers words no
// test names. A dialog is checked from inside: Then() queues a script, and the click that opens
// the dialog must come after it.
QString S(const char* s) {
  return QString::fromUtf8(s);
}

// The translations of the tree's English .ts file, by their Japanese source.
QHash<QString, QString> EnglishOfTheTsFile() {
  QFile file(QStringLiteral(LANVIK_TRANSLATIONS "/lanvik_en.ts"));
  // EXPECT, since gtest's ASSERT macros need a function returning void. Without the file the table
  // stays empty and each En() fails as well.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "no .ts file";
  QXmlStreamReader xml(&file);
  QHash<QString, QString> english;
  QString source;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    // The source is kept until its translation element follows. A text that occurs twice keeps its
    // last translation, and an element nested in either one is a reading error, reported after the
    // loop.
    if (xml.name() == u"source") source = xml.readElementText();
    if (xml.name() == u"translation") english.insert(source, xml.readElementText());
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return english;
}

bool HasJapanese(const QString& text) {
  // Kana and CJK punctuation, ideographs, and full-width forms. The last range means that a
  // caption left with full-width brackets, as in （&A）, counts as Japanese even without a kanji.
  static const QRegularExpression japanese(QStringLiteral(
      "[\\x{3000}-\\x{30ff}\\x{3400}-\\x{4dbf}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
  return text.contains(japanese);
}

// Everything a window shows or tells a screen reader in words: its title, and each control's
// caption, tool tip and accessible name and description.
QStringList WordsOf(const QWidget& window) {
  QStringList words{window.windowTitle()};
  for (const QWidget* c : window.findChildren<QWidget*>()) {
    if (const auto* b = qobject_cast<const QAbstractButton*>(c)) words << b->text();
    if (const auto* l = qobject_cast<const QLabel*>(c)) words << l->text();
    words << c->toolTip() << c->accessibleName() << c->accessibleDescription();
  }
  // Drops empty texts too, as Qt compares them equal to a null string. What remains is really
  // shown, so an empty list means that no words were found.
  words.removeAll(QString());
  return words;
}

// The access keys of a window's captions, in their order.
std::vector<QChar> AccessKeysOf(const QWidget& window) {
  std::vector<QChar> keys;
  for (const QWidget* c : window.findChildren<QWidget*>()) {
    QString caption;
    if (const auto* b = qobject_cast<const QAbstractButton*>(c)) caption = b->text();
    if (const auto* l = qobject_cast<const QLabel*>(c)) caption = l->text();
    // A doubled ampersand shows a literal one and makes no key: "A&&B &C" becomes "AB &C" and
    // gives c. Lower case makes &A and &a count as the same key.
    caption.replace(QStringLiteral("&&"), QString());
    const qsizetype at = caption.indexOf(u'&');
    if (at >= 0 && at + 1 < caption.size()) keys.push_back(caption[at + 1].toLower());
  }
  return keys;
}

class English : public test::AppTest {
 protected:
  // The translation of a Japanese text, as the .ts file gives it.
  QString En(const char* japanese) const {
    const QString english = ts_.value(S(japanese));
    // An entry with an empty translation fails here just as a missing one does.
    EXPECT_FALSE(english.isEmpty()) << "no translation of " << japanese;
    return english;
  }
  // None of the words is Japanese.
  static void ExpectEnglish(const QStringList& words) {
    // An empty list would otherwise pass the loop unchecked.
    EXPECT_FALSE(words.isEmpty());
    for (const QString& w : words) EXPECT_FALSE(HasJapanese(w)) << w.toStdString();
  }
  template <typename Dialog>
  void Then(std::function<void(Dialog&)> script) {
    // The script is copied, because it runs after this call has returned. The cast is unchecked:
    // Dialog must be the type that the next click opens.
    modal.scripts.push_back([script](QDialog& d) { script(static_cast<Dialog&>(d)); });
  }

  const platform::InterfaceTexts english_{platform::Language::English};
  const QHash<QString, QString> ts_ = EnglishOfTheTsFile();
};

TEST_F(English, TheMainWindowSaysEverythingInEnglish) {
  MainWindow& w = Start();
  // Only for buttons and labels; another widget in the table would be a null dereference.
  const auto caption = [](QWidget* c) {
    if (auto* b = qobject_cast<QAbstractButton*>(c)) return b->text();
    return qobject_cast<QLabel*>(c)->text();
  };
  // Captions are Japanese sources, translated in the loop; tips come translated, as some need a
  // file name put in for %1. Even "ST&D" needs its entry in the .ts file.
  const struct {
    QWidget* widget;
    const char* caption;
    QString tip;
  } controls[] = {
      {w.Label1, "実行ファイル", En("実行ファイルを指定")},
      {w.cmdExec, "追加（&A）", En("リストに実行ファイル名を追加")},
      {w.cmdModify, "修正(&M)", En("実行ファイル名の修正")},
      {w.chkStdOut, "ST&D", En("出力結果を%1に出力").arg(Path("LVKTMP.TXT"))},
      {w.chkStdErr, "&ERR", En("出力結果を%1に出力").arg(Path("LVKERR.TXT"))},
      {w.chkView, "&View", En("出力結果を%1で表示").arg(u"NOTEPAD.EXE")},
      {w.Label2, "オプション", En("コマンドのオプションを指定")},
      {w.cmdOption, "参照（&O）", En("オプション文字列の後ろに選択したファイル名を入れる")},
      {w.cmdGo, "実行(&G)", En("実行ファイルにオプションをつけて実行")},
      {w.cmdSet, "設定（&S）", En("各種設定を行う")},
      {w.cmdQuit, "終了（&Q）", En("終了")},
  };
  for (const auto& c : controls) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(caption(c.widget), En(c.caption));
    EXPECT_EQ(c.widget->toolTip(), c.tip);
  }
  // A .ts file that gave the source back as its own translation would satisfy the loop; this
  // literal would not.
  EXPECT_EQ(w.cmdExec->text(), u"&Add") << "the translation, not its source";
  ExpectEnglish(WordsOf(w));
}

TEST_F(English, TheDialogsAndTheirFiltersAndMessagesAreEnglish) {
  WriteIni("[COMMON]\n00=\"/bin/ls\"\n");
  MainWindow& w = Start();
  fileDialogs.answers.push_back(std::nullopt);  // the entry dialog's browse, cancelled
  Then<AddExecDialog>([&](AddExecDialog& d) {
    EXPECT_EQ(d.windowTitle(), En("実行ファイルの選択"));
    EXPECT_EQ(d.cmdSelExe->text(), En("参照（&S）"));
    EXPECT_EQ(d.cmdYes->text(), En("決定(&Y)"));
    EXPECT_EQ(d.cmdNo->text(), En("中止（&N）"));
    ExpectEnglish(WordsOf(d));
    // Uses up the cancelled answer queued above and leaves the request whose filters are checked
    // below.
    d.cmdSelExe->click();
    d.txtExec->setText(QStringLiteral("COMMON"));
    d.cmdYes->click();
  });
  w.cmdExec->click();
  ASSERT_EQ(fileDialogs.requests.size(), 1u);
  for (const platform::NameFilter& f : fileDialogs.requests[0].filters)
    EXPECT_FALSE(HasJapanese(f.caption)) << f.caption.toStdString();
  EXPECT_EQ(ui.messages, std::vector{En("COMMON は実行ファイル名に使えません")});

  Then<AddExecDialog>(
      [&](AddExecDialog& d) { EXPECT_EQ(d.windowTitle(), En("実行ファイルの修正")); });
  w.cmdModify->click();

  Then<SettingsDialog>([&](SettingsDialog& d) {
    EXPECT_EQ(d.windowTitle(), En("Lanvik 設定"));
    EXPECT_EQ(d.lblTmp->text(), En("標準出力ファイル"));
    EXPECT_EQ(d.lblTmpErr->text(), En("エラー出力ファイル"));
    EXPECT_EQ(d.lblEditor->text(), En("エディター"));
    EXPECT_EQ(d.cmdEditor->text(), En("参照（&E）"));
    EXPECT_EQ(d.cmdYes->text(), En("決定（&Y）"));
    ExpectEnglish(WordsOf(d));
    // Two refusals in one visit: first an empty editor, then, with the editor filled in again, an
    // error file equal to the output file.
    d.txtEditor->clear();
    d.cmdYes->click();
    d.txtEditor->setText(QStringLiteral("gedit"));
    d.txtErr->setText(d.txtTmp->text());
    d.cmdYes->click();
  });
  w.cmdSet->click();
  // The list still holds the entry dialog's message, so the order runs across both dialogs.
  EXPECT_EQ(ui.messages, (std::vector{En("COMMON は実行ファイル名に使えません"),
                                      En("すべての項目を入力してください"),
                                      En("標準出力ファイルと標準エラーファイルが同じです")}));
  // Expectations inside a script are skipped if its dialog never opens; the count rules that out.
  EXPECT_EQ(modal.runs, 3);
}

// Each caption's access key is a letter of the English word, free in its window: Alt and that
// letter press that button and no other.
TEST_F(English, EachWindowHasItsOwnAccessKeys) {
  MainWindow& w = Start();
  const auto expectFree = [](const QWidget& window, size_t count) {
    const std::vector<QChar> keys = AccessKeysOf(window);
    // The count catches a caption without a key, the set a repeated one: a, m, a are three keys
    // but a set of two.
    EXPECT_EQ(keys.size(), count);
    EXPECT_EQ(std::set<QChar>(keys.begin(), keys.end()).size(), keys.size())
        << QString(keys.data(), static_cast<qsizetype>(keys.size())).toStdString();
  };
  expectFree(w, 11);  // six buttons, five boxes
  Then<AddExecDialog>([&](AddExecDialog& d) { expectFree(d, 3); });
  w.cmdExec->click();
  Then<SettingsDialog>([&](SettingsDialog& d) { expectFree(d, 5); });
  w.cmdSet->click();
}

// A run that fails, and a line that cannot be split, are told in English.
TEST_F(English, ARunIsToldInEnglish) {
  const QString script =
      lanvik::test::WriteScript(dir.path(), QStringLiteral("fails.sh"), "exit 3\n");
  // The first entry runs and exits with 3; the second leaves its quote open, so it cannot be split
  // into arguments.
  WriteIni("[COMMON]\n00=\"" + script.toUtf8() + "\"\n01=\"/bin/echo 'open\"\n");
  MainWindow& w = Start();
  w.chkStdOut->setValue(platform::BoxState::Checked);
  w.cmdGo->click();
  ASSERT_EQ(ui.notifications.size(), 1u);
  const QString summary = ui.notifications[0].section(u'|', 0, 0);
  // The running time differs from run to run, so it is taken from the summary itself: "(0.1 s)"
  // gives "0.1 s)" after the bracket and "0.1" without the last three characters. A translation
  // with another bracket or a longer unit breaks this.
  EXPECT_EQ(summary, En("%1: 終了コード %2（%3 秒）")
                         .arg(u"fails.sh")
                         .arg(3)
                         .arg(summary.section(u'(', 1).chopped(3)));
  EXPECT_TRUE(ui.notifications[0].endsWith(En("出力は %1 にあります").arg(Path("LVKTMP.TXT"))))
      << ui.notifications[0].toStdString();
  ExpectEnglish({ui.notifications[0]});

  w.cboExec->SetListIndex(1);
  w.cmdGo->click();
  // One message in all also shows that the failed run before it was told by notification only.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(ui.messages[0].contains(En("引用符 %1 が閉じていません").arg(u"'")))
      << ui.messages[0].toStdString();
  ExpectEnglish({ui.messages[0]});
}

}  // namespace
}  // namespace lanvik::app

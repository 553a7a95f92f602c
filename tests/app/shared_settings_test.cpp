// SPDX-License-Identifier: MIT
// The settings file as a user meets it beyond one window: a second Lanvik on the same file, an
// executable text that names the program's own section, a file that is no file, a restart.
#include "app/app_fixture.h"
#include "dialogs/add_exec_dialog.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>

#include <sys/stat.h>

namespace lanvik::app {
namespace {

using dialogs::AddExecDialog;

class SharedSettings : public test::AppTest {
 protected:
  // A second Lanvik on the same settings file, as another process has.
  MainWindow& StartSecond() {
    second = std::make_unique<MainWindow>(Services{host, os, ui, fileDialogs, modal});
    second->Load();
    return *second;
  }
  // The next entry dialog gets the text and OK.
  void Add(MainWindow& w, const QString& text) {
    modal.scripts.push_back([text](QDialog& d) {
      auto& dialog = static_cast<AddExecDialog&>(d);
      dialog.txtExec->setText(text);
      dialog.cmdYes->click();
    });
    w.cmdExec->click();
  }
  QString Script(const char* name) const {
    return lanvik::test::WriteScript(dir.path(), QString::fromUtf8(name), "exit 0\n");
  }
  static QStringList Items(const platform::ListControl& list) {
    QStringList items;
    for (int i = 0; i < list.ListCount(); ++i) items << list.List(i);
    return items;
  }
  QStringList StoredList(const QString& section, int keys) const {
    settings::Settings s(IniPath());
    QStringList entries;
    for (int i = 0; i < keys; ++i) {
      const QString e = s.Read(section, settings::ListKey(i), u"");
      if (!e.isEmpty()) entries << e;
    }
    return entries;
  }

  std::unique_ptr<MainWindow> second;
};

// Each window adds an executable and runs it: the file ends with both, each window's own list
// first and the other's new entry behind it, and each window shows the other's entry too.
TEST_F(SharedSettings, TwoWindowsNeverLoseEachOthersExecutables) {
  const QString old = Script("old.sh"), a = Script("a.sh"), b = Script("b.sh");
  WriteIni("[COMMON]\n00=\"" + old.toUtf8() + "\"\n");
  MainWindow& first = Start();
  MainWindow& other = StartSecond();
  Add(first, a);
  Add(other, b);
  first.cmdGo->click();
  other.cmdGo->click();
  EXPECT_EQ(StoredList(settings::kCommon.toString(), 100), (QStringList{b, old, a}));
  EXPECT_EQ(Items(*other.cboExec), (QStringList{b, old, a}));
  EXPECT_EQ(Items(*first.cboExec), (QStringList{a, old, b}));
  EXPECT_EQ(StoredList(settings::kCommon.toString(), 100), (QStringList{b, old, a}));
  first.cmdGo->click();
  EXPECT_EQ(StoredList(settings::kCommon.toString(), 100), (QStringList{a, old, b}));
}

// An executable's option history, used from two windows, keeps both windows' options.
TEST_F(SharedSettings, TwoWindowsNeverLoseEachOthersOptions) {
  const QString exec = Script("tool.sh");
  WriteIni("[COMMON]\n00=\"" + exec.toUtf8() + "\"\n[" + exec.toUtf8() +
           "]\nDOS=\"0\"\n00=\"-old\"\n");
  MainWindow& first = Start();
  MainWindow& other = StartSecond();
  first.cboOption->setText(QStringLiteral("-a"));
  first.cmdGo->click();
  other.cboOption->setText(QStringLiteral("-b"));
  other.cmdGo->click();
  EXPECT_EQ(StoredList(exec, 21),
            (QStringList{QStringLiteral("-b"), QStringLiteral("-old"), QStringLiteral("-a")}));
  EXPECT_EQ(Items(*other.cboOption),
            (QStringList{QStringLiteral("-b"), QStringLiteral("-old"), QStringLiteral("-a")}));
}

// What a window itself dropped from its list stays dropped: only entries it never saw come in.
TEST_F(SharedSettings, AnEntryThisWindowSawIsNotBroughtBack) {
  WriteIni("[COMMON]\n00=\"x\"\n01=\"y\"\n");
  MainWindow& w = Start();
  w.cboExec->RemoveItem(1);  // as a removal from the list would
  Add(w, QStringLiteral("z"));
  EXPECT_EQ(StoredList(settings::kCommon.toString(), 100),
            (QStringList{QStringLiteral("z"), QStringLiteral("x")}));
}

TEST_F(SharedSettings, AddedExecutablesSurviveAQuitWithoutARun) {
  MainWindow& w = Start();
  for (const char* e : {"/bin/a", "/bin/b", "/bin/c"}) Add(w, QString::fromUtf8(e));
  w.cmdQuit->click();
  MainWindow& again = Start();
  EXPECT_EQ(Items(*again.cboExec), (QStringList{QStringLiteral("/bin/c"), QStringLiteral("/bin/b"),
                                                QStringLiteral("/bin/a")}));
}

// Shift+Delete on the highlighted entry of an open list forgets it, in the window and in the
// file, whose positions close up.
void ForgetInTheOpenList(QComboBox& combo, int index) {
  combo.showPopup();
  combo.view()->setCurrentIndex(combo.model()->index(index, 0));
  QTest::keyClick(combo.view(), Qt::Key_Delete, Qt::ShiftModifier);
  combo.hidePopup();
}

TEST_F(SharedSettings, ShiftDeleteForgetsAnExecutable) {
  WriteIni("[COMMON]\n00=\"/bin/a\"\n01=\"/bin/b\"\n02=\"/bin/c\"\n[/bin/b]\nDOS=\"1\"\n");
  MainWindow& w = Start();
  ForgetInTheOpenList(*w.cboExec, 1);
  EXPECT_EQ(Items(*w.cboExec), (QStringList{QStringLiteral("/bin/a"), QStringLiteral("/bin/c")}));
  EXPECT_EQ(w.cboExec->text(), u"/bin/a") << "the selection stays";
  EXPECT_TRUE(
      Section(QStringLiteral("COMMON")).startsWith("[COMMON]\n00=\"/bin/a\"\n01=\"/bin/c\"\n"));
  EXPECT_FALSE(Section(QStringLiteral("COMMON")).contains("02="));
  EXPECT_TRUE(Ini().contains("[/bin/b]\nDOS=\"1\"")) << "its flags stay for when it comes back";
}

TEST_F(SharedSettings, ForgettingTheSelectedExecutableSelectsTheNext) {
  WriteIni("[COMMON]\n00=\"/bin/a\"\n01=\"/bin/b\"\n[/bin/b]\nDOS=\"1\"\n");
  MainWindow& w = Start();
  ForgetInTheOpenList(*w.cboExec, 0);
  EXPECT_EQ(Items(*w.cboExec), QStringList{QStringLiteral("/bin/b")});
  EXPECT_EQ(w.cboExec->text(), u"/bin/b");
  EXPECT_EQ(w.chkDos->value(), platform::BoxState::Checked) << "its flags were loaded";
  EXPECT_EQ(StoredList(settings::kCommon.toString(), 100), QStringList{QStringLiteral("/bin/b")});
}

TEST_F(SharedSettings, ShiftDeleteForgetsAnOption) {
  WriteIni("[COMMON]\n00=\"/bin/a\"\n[/bin/a]\nDOS=\"0\"\n00=\"-x\"\n01=\"-y\"\n02=\"-z\"\n");
  MainWindow& w = Start();
  w.cboOption->setText(QStringLiteral("typed"));
  ForgetInTheOpenList(*w.cboOption, 1);
  EXPECT_EQ(Items(*w.cboOption), (QStringList{QStringLiteral("-x"), QStringLiteral("-z")}));
  EXPECT_EQ(w.cboOption->text(), u"typed") << "the option text stays";
  EXPECT_EQ(StoredList(QStringLiteral("/bin/a"), 21),
            (QStringList{QStringLiteral("-x"), QStringLiteral("-z")}));
  EXPECT_FALSE(Section(QStringLiteral("/bin/a")).contains("02="));
}

class CommonText : public SharedSettings, public ::testing::WithParamInterface<const char*> {};

// An executable named like the program's own section would write its flags into COMMON and its
// history over the executable list: the entry dialog refuses it and stays open.
TEST_P(CommonText, IsRefusedByTheEntryDialog) {
  MainWindow& w = Start();
  const QByteArray before = Ini();
  bool accepted = true;
  modal.scripts.push_back([&](QDialog& d) {
    auto& dialog = static_cast<AddExecDialog&>(d);
    dialog.txtExec->setText(QString::fromUtf8(GetParam()));
    dialog.cmdYes->click();
    accepted = dialog.result() == QDialog::Accepted;
  });
  w.cmdExec->click();
  EXPECT_FALSE(accepted);
  EXPECT_EQ(ui.messages, std::vector{QStringLiteral("COMMON は実行ファイル名に使えません")});
  EXPECT_EQ(w.cboExec->ListCount(), 0);
  EXPECT_EQ(Ini(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, CommonText,
                         ::testing::Values("COMMON", "common", "  Common ", "\tCOMMON"));

class LineBreakText : public SharedSettings, public ::testing::WithParamInterface<QString> {};

// A name with a line break or a NUL cannot be a section nor a list entry: the entry dialog
// refuses it with a word and stays open, rather than add what the next start would not show.
TEST_P(LineBreakText, IsRefusedByTheEntryDialog) {
  MainWindow& w = Start();
  const QByteArray before = Ini();
  bool accepted = true;
  modal.scripts.push_back([&](QDialog& d) {
    auto& dialog = static_cast<AddExecDialog&>(d);
    dialog.txtExec->setText(GetParam());
    dialog.cmdYes->click();
    accepted = dialog.result() == QDialog::Accepted;
  });
  w.cmdExec->click();
  EXPECT_FALSE(accepted);
  EXPECT_EQ(ui.messages, std::vector{QStringLiteral("改行を含む名前は実行ファイル名に使えません")});
  EXPECT_EQ(w.cboExec->ListCount(), 0);
  EXPECT_EQ(Ini(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, LineBreakText,
                         ::testing::Values(QStringLiteral("/bin/a\n/bin/b"),
                                           QStringLiteral("/bin/a\r\n"),
                                           QString::fromUtf16(u"/bin/a\0b", 8)));

// A hand-edited list with gaps: forgetting one entry leaves the file with exactly the list the
// window shows, so that the next start shows it too, without an old entry coming back.
TEST_F(SharedSettings, ForgettingInAListWithGapsLeavesNoOldEntryBehind) {
  WriteIni("[COMMON]\nTOP=0\n00=\"/bin/a\"\n02=\"/bin/b\"\n05=\"/bin/c\"\n07=\"/bin/d\"\n");
  MainWindow& w = Start();
  ForgetInTheOpenList(*w.cboExec, 2);
  const QStringList left{QStringLiteral("/bin/a"), QStringLiteral("/bin/b"),
                         QStringLiteral("/bin/d")};
  EXPECT_EQ(Items(*w.cboExec), left);
  EXPECT_EQ(Items(*StartSecond().cboExec), left) << "the next start";
  EXPECT_EQ(StoredList(settings::kCommon.toString(), 100), left);
  EXPECT_FALSE(Section(QStringLiteral("COMMON")).contains("05="));
}

TEST_F(SharedSettings, AStoredEntryNamedLikeCommonIsSkipped) {
  WriteIni("[COMMON]\nTOP=0\n00=\"common\"\n01=\"/bin/ls\"\n02=\" COMMON \"\n");
  MainWindow& w = Start();
  EXPECT_EQ(Items(*w.cboExec), QStringList{QStringLiteral("/bin/ls")});
  EXPECT_FALSE(Section(QStringLiteral("COMMON")).contains("DOS=")) << "no flags in COMMON";
}

class OddSettingsFile : public SharedSettings,
                        public ::testing::WithParamInterface<void (*)(const QString&)> {};

// A FIFO (or a folder) in the settings file's place: the window comes up at once, a message
// says the file cannot be written, and the quit that cannot store the geometry says so.
TEST_P(OddSettingsFile, DoesNotBlockAndIsReported) {
  GetParam()(IniPath());
  MainWindow& w = Start();
  EXPECT_TRUE(w.isVisible());
  const QString why = QStringLiteral("\n今のファイルを読み込めないので、上書きしません");
  EXPECT_EQ(ui.messages,
            std::vector{QStringLiteral("設定ファイルに書き込めません: ") + IniPath() + why});
  w.cmdQuit->click();
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(
      ui.messages[1],
      QStringLiteral("保存できなかった変更があります。終了すると失われます: ") + IniPath() + why);
}

INSTANTIATE_TEST_SUITE_P(
    Table, OddSettingsFile,
    ::testing::Values([](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0644); },
                      [](const QString& p) { QDir().mkdir(p); }));

}  // namespace
}  // namespace lanvik::app

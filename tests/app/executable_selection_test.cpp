// SPDX-License-Identifier: MIT
// Selecting an executable brings back its flags and option history; the boxes store at once.
#include "app/app_fixture.h"
#include "platform/system/end_signals.h"
#include "platform/widgets/twips.h"
#include "support/cases.h"

#include <QTest>

#include <csignal>

namespace lanvik::app {
namespace {

using platform::BoxState;

// The settings file of each test starts with its COMMON section and the lines given.
class Selection : public test::AppTest {
 protected:
  MainWindow& Start(const QByteArray& sections, const QByteArray& list = "00=\"/bin/cc\"\n") {
    WriteIni("[COMMON]\nTOP=0\nLEFT=0\nWIDTH=4140\n" + list + sections);
    return AppTest::Start();
  }
  QByteArray Section(const char* name) const { return AppTest::Section(QString::fromUtf8(name)); }
  QStringList Options() const {
    QStringList items;
    for (int i = 0; i < window->cboOption->ListCount(); ++i) items << window->cboOption->List(i);
    return items;
  }
};

TEST_F(Selection, NewExecutableGetsItsSectionWithDefaults) {
  MainWindow& w = Start("");
  // A first selection writes the section at once, with 0 for the boxes and / as the folder. LFN is
  // written here too, while a section that already exists without it stays without it.
  EXPECT_EQ(
      Section("/bin/cc"),
      "[/bin/cc]\nOPTDIR=\"/\"\nDOS=\"0\"\nSTDOUT=\"0\"\nSTDERR=\"0\"\nVIEW=\"0\"\nLFN=\"0\"\n");
  for (platform::CheckBox* box : {w.chkDos, w.chkStdOut, w.chkStdErr, w.chkView})
    EXPECT_EQ(box->value(), BoxState::Unchecked);
  EXPECT_FALSE(w.chkView->isEnabled());
  EXPECT_EQ(w.cboOption->text(), u" ");
  EXPECT_EQ(w.cboOption->ListCount(), 0);
  ASSERT_NE(w.addExecState(), nullptr) << "a selection touches the entry dialog";
  EXPECT_EQ(w.addExecState()->dlgOpen.InitDir, u"/bin/");
  EXPECT_EQ(w.addExecState()->text, u"");
}

TEST_F(Selection, KnownExecutableBringsBackItsBoxes) {
  MainWindow& w = Start("[/bin/cc]\nOPTDIR=\"/src/\"\nDOS=\"1\"\nSTDOUT=\"1\"\nSTDERR=\"2\"\n");
  EXPECT_EQ(w.chkDos->value(), BoxState::Checked);
  EXPECT_EQ(w.chkStdOut->value(), BoxState::Checked);
  EXPECT_EQ(w.chkStdErr->value(), BoxState::Greyed);
  EXPECT_EQ(w.chkView->value(), BoxState::Checked) << "a missing VIEW reads as 1";
  EXPECT_TRUE(w.chkView->isEnabled());
  // Each box that changed stored back what was read; OPTDIR stays as it was.
  EXPECT_EQ(Section("/bin/cc"),
            "[/bin/cc]\nOPTDIR=\"/src/\"\nDOS=\"1\"\nSTDOUT=\"1\"\nSTDERR=\"2\"\nVIEW=\"1\"\n");
}

TEST_F(Selection, GreyedBoxesDoNotEnableView) {
  MainWindow& w = Start("[/bin/cc]\nDOS=\"0\"\nSTDOUT=\"2\"\nSTDERR=\"2\"\nVIEW=\"1\"\n");
  EXPECT_FALSE(w.chkView->isEnabled());
  EXPECT_EQ(w.chkView->value(), BoxState::Checked) << "disabling keeps its state";
}

TEST_F(Selection, OptDirStoredEmptyCountsAsMissing) {
  Start("[/bin/cc]\nOPTDIR=\"\"\nDOS=\"0\"\n");
  // The empty value is replaced where it stood, ahead of DOS. The comparison stops there because
  // the boxes may store keys of their own behind it.
  EXPECT_TRUE(Section("/bin/cc").startsWith("[/bin/cc]\nOPTDIR=\"/\"\nDOS=\"0\"\n"));
}

TEST_F(Selection, OptionHistoryInKeyOrderWithGapsAndNoKey21) {
  // Row numbers are not key numbers: 05 stands first in the file yet becomes row 1 after 00, the
  // gap from 01 to 04 leaves no empty row, 20 is the last key read and 21 is passed over.
  MainWindow& w = Start("[/bin/cc]\nDOS=\"0\"\n05=\"-O2\"\n00=\"-g\"\n20=\"last\"\n21=\"never\"\n");
  EXPECT_EQ(Options(),
            (QStringList{QStringLiteral("-g"), QStringLiteral("-O2"), QStringLiteral("last")}));
  EXPECT_EQ(w.cboOption->text(), u"-g");
  EXPECT_EQ(w.cboOption->toolTip(), u"-g");
}

TEST_F(Selection, LfnComesBackWhenStoredAndStaysOtherwise) {
  MainWindow& w = Start("[/bin/a]\nDOS=\"0\"\nLFN=\"1\"\n[/bin/b]\nDOS=\"0\"\n",
                        "00=\"/bin/a\"\n01=\"/bin/b\"\n");
  EXPECT_EQ(w.chkLFN->value(), BoxState::Checked);
  w.cboExec->SetListIndex(1);
  EXPECT_EQ(w.chkLFN->value(), BoxState::Checked) << "a section without LFN leaves the box";
  w.chkLFN->click();
  // Boxes that did not change stored nothing; the click stored LFN.
  EXPECT_EQ(Section("/bin/b"), "[/bin/b]\nDOS=\"0\"\nOPTDIR=\"/\"\nLFN=\"0\"\n");
  // The box is at 0 by now, so the 1 can only come from the section of /bin/a: the click was
  // stored under /bin/b alone.
  w.cboExec->SetListIndex(0);
  EXPECT_EQ(w.chkLFN->value(), BoxState::Checked);
}

TEST_F(Selection, StateOutsideTheRangeShowsAndStoresUnchecked) {
  MainWindow& w = Start("[/bin/cc]\nDOS=\"7\"\nSTDOUT=\"-1\"\nSTDERR=\"yes\"\nVIEW=\"9\"\n");
  for (platform::CheckBox* box : {w.chkDos, w.chkStdOut, w.chkStdErr, w.chkView})
    EXPECT_EQ(box->value(), BoxState::Unchecked);
  // DOS keeps its 7 because that box is stored by a run and not by a change; the other three are
  // brought into range in the file as well.
  EXPECT_EQ(Section("/bin/cc"),
            "[/bin/cc]\nDOS=\"7\"\nSTDOUT=\"0\"\nSTDERR=\"0\"\nVIEW=\"0\"\nOPTDIR=\"/\"\n");
}

TEST_F(Selection, BoxesStoreAtOnceUnderTheSelectedExecutable) {
  MainWindow& w = Start("[/bin/cc]\nDOS=\"0\"\nSTDOUT=\"0\"\nSTDERR=\"0\"\nVIEW=\"0\"\n");
  // The order of the clicks matters: click() does nothing on a disabled button, so View can be
  // toggled only once STDOUT is checked. One click takes STDOUT from 0 to 1, not to the greyed 2.
  w.chkStdOut->click();
  EXPECT_TRUE(w.chkView->isEnabled());
  EXPECT_TRUE(Section("/bin/cc").contains("STDOUT=\"1\""));
  w.chkView->click();
  EXPECT_TRUE(Section("/bin/cc").contains("VIEW=\"1\""));
  w.chkStdOut->click();
  EXPECT_FALSE(w.chkView->isEnabled());
  EXPECT_EQ(w.chkView->value(), BoxState::Checked) << "disabled, not changed";
  w.chkDos->click();
  EXPECT_TRUE(Section("/bin/cc").contains("DOS=\"0\"")) << "COM is stored only by a run";
}

TEST_F(Selection, NothingIsReloadedWhileTheListIsReordered) {
  MainWindow& w = Start("[/bin/cc]\nDOS=\"0\"\n00=\"-g\"\n");
  w.cboOption->setText(QStringLiteral("typed"));
  w.ListMode = MainWindow::ListModes::Nop;
  w.cboExec->SetListIndex(0);
  EXPECT_EQ(w.cboOption->text(), u"typed");
  w.ListMode = MainWindow::ListModes::Norm;
  // The index is 0 already, yet setting it again reloads the text, so it was Nop, not the
  // unchanged index, that kept the typed text above.
  w.cboExec->SetListIndex(0);
  EXPECT_EQ(w.cboOption->text(), u"-g");
}

// Another Lanvik, stopped, holds the settings folder's lock: a box toggled meanwhile is told
// once and kept, and stored with the next write once the lock is free.
TEST_F(Selection, ABoxToggledWhileAnotherHoldsTheLockIsStoredWithTheNextWrite) {
  MainWindow& w =
      Start("[/bin/cc]\nOPTDIR=\"/\"\nDOS=\"0\"\nSTDOUT=\"0\"\nSTDERR=\"0\"\nVIEW=\"0\"\n");
  {
    lanvik::test::LockHolder holder(dir.path());
    ASSERT_TRUE(holder.holding());
    w.chkStdOut->click();
    w.chkStdErr->click();
    EXPECT_EQ(ui.messages.size(), 1u) << "the same failure is told once";
    EXPECT_TRUE(Section("/bin/cc").contains("STDOUT=\"0\"\nSTDERR=\"0\""));
  }
  // This write carries three values: the two kept from the failed clicks and its own. View can be
  // clicked because STDOUT is checked on screen, though the file still says 0.
  w.chkView->click();
  EXPECT_EQ(Section("/bin/cc"),
            "[/bin/cc]\nOPTDIR=\"/\"\nDOS=\"0\"\nSTDOUT=\"1\"\nSTDERR=\"1\"\nVIEW=\"1\"\n");
  w.cmdQuit->click();
  EXPECT_EQ(ui.messages.size(), 1u) << "nothing was left unsaved";
}

// Quitting while a change could not be stored says so, and the quit tries it once more.
TEST_F(Selection, QuittingWithAChangeStillUnsavedSaysSo) {
  MainWindow& w = Start("[/bin/cc]\nOPTDIR=\"/\"\nDOS=\"0\"\nSTDOUT=\"0\"\n");
  const QByteArray before = Ini();
  // Lives to the end of the test, so the lock is still held when the quit tries its last write.
  lanvik::test::LockHolder holder(dir.path());
  ASSERT_TRUE(holder.holding());
  w.chkStdOut->click();
  w.cmdQuit->click();
  // The click gives the first message and the quit the second.
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_TRUE(ui.messages[1].startsWith(
      QStringLiteral("保存できなかった変更があります。終了すると失われます: ") + IniPath()))
      << ui.messages[1].toStdString();
  EXPECT_EQ(Ini(), before);
  EXPECT_EQ(host.ended, 1);
}

// How the program is asked to end: 終了, a signal from the system, or the session's end.
enum class EndBy { Quit, Terminate, HangUp, SessionEnd };

struct EndCase {
  const char* name;
  EndBy by;
  bool ends;    // the program ends (the session ends it itself)
  bool window;  // what cannot be stored is told in a message box (else without a window)
};

LANVIK_CASE_PRINTS_ITS_NAME(EndCase)

const EndCase kEnds[] = {
    {"Quit", EndBy::Quit, true, true},
    {"Terminate", EndBy::Terminate, true, false},
    {"HangUp", EndBy::HangUp, true, false},
    {"SessionEnd", EndBy::SessionEnd, false, false},
};

class Ending : public Selection, public ::testing::WithParamInterface<EndCase> {
 protected:
  void End(MainWindow& w) {
    switch (GetParam().by) {
      case EndBy::Quit:
        w.cmdQuit->click();
        return;
      case EndBy::Terminate:
      case EndBy::HangUp:
        // A real signal, heard on the event loop as the program hears it.
        ASSERT_TRUE(signals_.Listening());
        std::raise(GetParam().by == EndBy::Terminate ? SIGTERM : SIGHUP);
        for (int i = 0; i < 100 && host.ended == 0; ++i) QTest::qWait(10);
        return;
      case EndBy::SessionEnd:
        w.StoreForTheSessionEnd();
        return;
    }
  }
  platform::EndSignals signals_{[this](int) { window->EndAsAsked(); }};
};

// A change that could not be stored (the file locked by another program) is stored as the
// program ends, with the window's place, however it is asked to end.
TEST_P(Ending, StoresWhatIsPendingAndThePlace) {
  MainWindow& w = Start("[/bin/cc]\nOPTDIR=\"/\"\nDOS=\"0\"\nSTDOUT=\"0\"\n");
  {
    lanvik::test::LockHolder holder(dir.path());
    ASSERT_TRUE(holder.holding());
    w.chkStdOut->click();
  }
  ASSERT_EQ(ui.messages.size(), 1u) << "the failure was told";
  platform::SetFrameLeft(&w, 600);
  End(w);
  EXPECT_TRUE(Section("/bin/cc").contains("STDOUT=\"1\"")) << Ini().toStdString();
  EXPECT_TRUE(Ini().contains("\nLEFT= 600\n")) << Ini().toStdString();
  EXPECT_EQ(host.ended, GetParam().ends ? 1 : 0);
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_TRUE(ui.logged.empty());
}

// Still locked at the end: what is lost is told, in a message box only where one can be seen.
TEST_P(Ending, SaysWhatCouldNotBeStored) {
  MainWindow& w = Start("[/bin/cc]\nOPTDIR=\"/\"\nDOS=\"0\"\nSTDOUT=\"0\"\n");
  const QByteArray before = Ini();
  lanvik::test::LockHolder holder(dir.path());
  ASSERT_TRUE(holder.holding());
  w.chkStdOut->click();
  End(w);
  EXPECT_EQ(Ini(), before);
  const QString lost = QStringLiteral("保存できなかった変更があります。終了すると失われます: ") +
                       IniPath() +
                       QStringLiteral(
                           "\nほかのプログラムが設定ファイルを使っていて、1 秒待っても空きません"
                           "でした");
  EXPECT_EQ(ui.messages.size(), GetParam().window ? 2u : 1u);
  EXPECT_EQ(GetParam().window ? ui.messages.back() : ui.logged.at(0), lost);
  EXPECT_EQ(ui.logged.size(), GetParam().window ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, Ending, ::testing::ValuesIn(kEnds), lanvik::test::CaseName{});

}  // namespace
}  // namespace lanvik::app

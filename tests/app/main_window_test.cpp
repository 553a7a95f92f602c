// SPDX-License-Identifier: MIT
// The real main window, offscreen, on a settings file in a temporary folder.
#include "app/app_fixture.h"
#include "platform/widgets/twips.h"
#include "support/cases.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>

#include <sys/stat.h>

namespace lanvik::app {
namespace {

using lanvik::test::ReadBytes;
using lanvik::test::WriteBytes;
using platform::BoxState;
using platform::PixelsToTwips;
using platform::TwipsToPixels;

// The inside is 2370 twips high; the offscreen platform draws a frame of 2 pixels around it.
constexpr int kOuterHeight = 2370 + 60;

class MainWindowTest : public test::AppTest {
 protected:
  // The outer rectangle, frame included, converted from whole pixels. A pixel is 15 twips, so the
  // results are multiples of 15, and a stored value that is not one comes back rounded.
  QRect Frame() const { return platform::FrameTwips(window.get()); }
};

TEST_F(MainWindowTest, FirstStartWritesTheSettingsFile) {
  MainWindow& w = Start();
  const QByteArray d = dir.path().toUtf8();
  // No settings file exists before this start, so the six keys are the defaults, in the order they
  // are written. The paths depend on the temporary folder, which is why they are put together
  // here.
  EXPECT_EQ(Ini(), "[COMMON]\nTOP=0\nLEFT=0\nWIDTH=4140\nOUTFILE=\"" + d +
                       "/LVKTMP.TXT\"\nERRFILE=\"" + d + "/LVKERR.TXT\"\nEDITOR=\"NOTEPAD.EXE\"\n");
  EXPECT_EQ(w.IniPath(), Path("LANVIK.INI"));
  // The window is 3990 twips wide although the file now says 4140: on a first start the width
  // shown is not the width stored, so neither number can be worked out from the other.
  EXPECT_EQ(Frame(), QRect(0, 0, 3990, kOuterHeight))
      << "top-left, designed width; the inside 2370 high";
  EXPECT_EQ(w.cboExec->ListCount(), 0);
  EXPECT_EQ(w.windowTitle(), u"Lanvik 1.00");
  EXPECT_EQ(w.chkStdOut->toolTip(),
            QStringLiteral("出力結果を") + dir.path() + QStringLiteral("/LVKTMP.TXTに出力"));
  EXPECT_EQ(w.chkStdErr->toolTip(),
            QStringLiteral("出力結果を") + dir.path() + QStringLiteral("/LVKERR.TXTに出力"));
  EXPECT_EQ(w.chkView->toolTip(), QStringLiteral("出力結果をNOTEPAD.EXEで表示"));
  EXPECT_FALSE(w.chkView->isEnabled());
  EXPECT_TRUE(w.cmdGo->isDefault());
}

TEST_F(MainWindowTest, LaterStartReadsTheResultSettingsForTheToolTips) {
  WriteBytes(Path("LANVIK.INI"),
             "[COMMON]\nOUTFILE=\"/tmp/o.txt\"\nERRFILE=\"/tmp/e.txt\"\nEDITOR=\"gedit\"\n");
  MainWindow& w = Start();
  EXPECT_EQ(w.chkStdOut->toolTip(), QStringLiteral("出力結果を/tmp/o.txtに出力"));
  EXPECT_EQ(w.chkStdErr->toolTip(), QStringLiteral("出力結果を/tmp/e.txtに出力"));
  EXPECT_EQ(w.chkView->toolTip(), QStringLiteral("出力結果をgeditで表示"));
}

struct VersionCase {
  platform::Version version;
  const char* text;
};

// The second and third numbers are added as tenths and hundredths, not joined as digits, so large
// ones carry over: 1, 2, 15 gives 1 + 0.2 + 0.15 = 1.35, and 3, 12, 0 gives 3 + 1.2 = 4.20.
TEST(Caption, ShowsTheVersionWithTwoDecimals) {
  const VersionCase cases[] = {{{1, 0, 0}, "1.00"},
                               {{2, 3, 5}, "2.35"},
                               {{1, 2, 15}, "1.35"},
                               {{0, 0, 7}, "0.07"},
                               {{3, 12, 0}, "4.20"}};
  for (const VersionCase& c : cases) EXPECT_EQ(VersionText(c.version), QString::fromUtf8(c.text));
}

TEST_F(MainWindowTest, ControlsHaveTheirCaptionsFontsAndToolTips) {
  MainWindow& w = Start();
  struct Control {
    QWidget* widget;
    QString caption;
    QString tip;
    double points;  // 0: the default font
  };
  const auto caption = [](QWidget* c) {
    if (auto* b = qobject_cast<QAbstractButton*>(c)) return b->text();
    if (auto* l = qobject_cast<QLabel*>(c)) return l->text();
    return QString();
  };
  const Control controls[] = {
      {w.Label1, QStringLiteral("実行ファイル"), QStringLiteral("実行ファイルを指定"), 9.75},
      {w.cmdExec, QStringLiteral("追加（&A）"), QStringLiteral("リストに実行ファイル名を追加"), 0},
      {w.cmdModify, QStringLiteral("修正(&M)"), QStringLiteral("実行ファイル名の修正"), 0},
      {w.cboExec, QString(), QString(), 11.25},
      {w.chkDos, QStringLiteral("&COM"),
       QStringLiteral("シェル（/bin/sh）経由で実行するときにはチェックをする"), 9.75},
      // A first start's result files and editor.
      {w.chkStdOut, QStringLiteral("ST&D"),
       QStringLiteral("出力結果を") + Path("LVKTMP.TXT") + QStringLiteral("に出力"), 9.75},
      {w.chkStdErr, QStringLiteral("&ERR"),
       QStringLiteral("出力結果を") + Path("LVKERR.TXT") + QStringLiteral("に出力"), 9.75},
      {w.chkView, QStringLiteral("&View"), QStringLiteral("出力結果をNOTEPAD.EXEで表示"), 9.75},
      {w.chkLFN, QStringLiteral("&LFN"), QStringLiteral("選んだファイル名をいつも引用符で囲む"), 0},
      {w.Label2, QStringLiteral("オプション"), QStringLiteral("コマンドのオプションを指定"), 9.75},
      {w.cmdOption, QStringLiteral("参照（&O）"),
       QStringLiteral("オプション文字列の後ろに選択したファイル名を入れる"), 0},
      {w.cboOption, QString(), QString(), 11.25},
      {w.cmdGo, QStringLiteral("実行(&G)"), QStringLiteral("実行ファイルにオプションをつけて実行"),
       0},
      {w.cmdSet, QStringLiteral("設定（&S）"), QStringLiteral("各種設定を行う"), 0},
      {w.cmdQuit, QStringLiteral("終了（&Q）"), QStringLiteral("終了"), 0},
  };
  for (const Control& c : controls) {
    SCOPED_TRACE(c.widget->metaObject()->className() + (" " + c.caption.toStdString()));
    EXPECT_EQ(caption(c.widget), c.caption);
    EXPECT_EQ(c.widget->toolTip(), c.tip);
    if (c.points > 0) {
      EXPECT_DOUBLE_EQ(c.widget->font().pointSizeF(), c.points);
      EXPECT_EQ(c.widget->font().families().value(0), QStringLiteral("ＭＳ ゴシック"));
    }
  }
  EXPECT_TRUE(w.chkStdOut->isTristate());
}

TEST_F(MainWindowTest, ControlsStandAtTheirPlaces) {
  MainWindow& w = Start();
  // Places in twips, as whole pixels.
  const auto at = [](QWidget* c) { return c->geometry(); };
  // Converts the four numbers one by one, so the expected values go through the same rounding as
  // the conversion elsewhere. This matters for the button height: 320 twips are 21.33 pixels,
  // while 120 are exactly 8.
  const auto twips = [](int l, int t, int w, int h) {
    return QRect(TwipsToPixels(l), TwipsToPixels(t), TwipsToPixels(w), TwipsToPixels(h));
  };
  EXPECT_EQ(at(w.Label1), twips(120, 120, 1215, 255));
  EXPECT_EQ(at(w.chkDos), twips(120, 780, 675, 315));
  EXPECT_EQ(at(w.chkStdOut), twips(900, 780, 615, 315));
  EXPECT_EQ(at(w.chkStdErr), twips(1620, 780, 615, 315));
  EXPECT_EQ(at(w.chkView), twips(2340, 780, 735, 315));
  EXPECT_EQ(at(w.chkLFN), twips(3120, 780, 915, 315));
  EXPECT_EQ(at(w.Label2), twips(120, 1200, 975, 255));
  // After the first resize the buttons follow the right edge of the 3990-twip window.
  EXPECT_EQ(at(w.cmdModify), twips(2910, 60, 840, 320));
  // The left edges come from the window width less a fixed distance: 3990 - 2030 = 1960 here, 3990
  // - 1080 = 2910 for the rightmost column and 3990 - 2980 = 1010 for the run button. The lists
  // are 3990 - 360 = 3630 wide.
  EXPECT_EQ(at(w.cmdExec), twips(1960, 60, 840, 320));
  EXPECT_EQ(at(w.cmdOption), twips(2910, 1140, 840, 320));
  EXPECT_EQ(at(w.cmdGo), twips(1010, 1980, 840, 320));
  EXPECT_EQ(at(w.cmdSet), twips(1960, 1980, 840, 320));
  EXPECT_EQ(at(w.cmdQuit), twips(2910, 1980, 840, 320));
  EXPECT_EQ(at(w.cboExec), twips(120, 420, 3630, 345));
  EXPECT_EQ(at(w.cboOption), twips(120, 1500, 3630, 345));
}

struct GeometryCase {
  const char* name;
  QByteArray stored;  // the COMMON lines
  // Given in whole pixels, rounded to the nearest: 11520 - 2770 = 8750 twips are 583.33 pixels and
  // come back as 583 × 15 = 8745, while a width of 40000 is 2666.67 pixels and comes back as 2667
  // × 15 = 40005.
  QRect expected;     // top-left and width; the inside is always 2370 high
};

LANVIK_CASE_PRINTS_ITS_NAME(GeometryCase)

class RestoredGeometry : public MainWindowTest,
                         public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(RestoredGeometry, IsClampedToTheScreen) {
  // The stored text is cut before it is read as a number: the first nine characters of 0000001500
  // are 000000150, so TOP is 150. The width rule then comes before the clamp: with LEFT=19000 and
  // WIDTH=0 the width becomes 3900 first, and the left edge 15360 - 3900 = 11460.
  WriteBytes(Path("LANVIK.INI"), "[COMMON]\n" + GetParam().stored);
  Start();
  const QRect f = Frame();
  // The height is set to 0 on both sides, so that the table holds just what varies; the next line
  // checks the real height.
  EXPECT_EQ(QRect(f.left(), f.top(), f.width(), 0), GetParam().expected);
  EXPECT_EQ(f.height(), kOuterHeight);
}

// The screen is 15360 × 11520 twips.
const GeometryCase kGeometries[] = {
    {"AsStored", "TOP= 1500\nLEFT= 3000\nWIDTH= 6000\n", {3000, 1500, 6000, 0}},
    {"TopBelowTheScreenMovesUp",
     "TOP=20000\nLEFT=0\nWIDTH=6000\n",
     {0, 8745, 6000, 0}},  // 11520 - 2770, in whole pixels
    {"NegativeBecomesZero", "TOP=-450\nLEFT=-900\nWIDTH=6000\n", {0, 0, 6000, 0}},
    {"RightOfTheScreenMovesLeft", "TOP=0\nLEFT=15000\nWIDTH=6000\n", {15360 - 6000, 0, 6000, 0}},
    {"ZeroWidthBecomesTheMinimum", "TOP=0\nLEFT=0\nWIDTH=0\n", {0, 0, 3900, 0}},
    // The clamp sees the width after the width rule, and never puts the left edge below 0.
    {"FarRightWithZeroWidthStaysOnTheScreen",
     "TOP=0\nLEFT=19000\nWIDTH=0\n",
     {15360 - 3900, 0, 3900, 0}},
    {"WiderThanTheScreenStartsAtItsLeftEdge", "TOP=0\nLEFT=3000\nWIDTH=40000\n", {0, 0, 40005, 0}},
    {"MissingWidthBecomesTheMinimum", "TOP=150\nLEFT=150\n", {150, 150, 3900, 0}},
    {"TextThatIsNoNumberIsZero", "TOP=abc\nLEFT=x1\nWIDTH=x5000\n", {0, 0, 3900, 0}},
    {"QuotesAreStrippedOnRead", "TOP=\"150\"\nLEFT=0\nWIDTH=\"4995\"\n", {0, 150, 4995, 0}},
    {"LongValueIsCutToNineCharacters",
     "TOP=0000001500\nLEFT=0\nWIDTH=00000450000\n",
     {0, 150, 4500, 0}},
};

// The last argument supplies the part of the test name that stands for the case. GoogleTest wants
// these names unique and free of blanks and punctuation, so a new row needs a name of that form.
INSTANTIATE_TEST_SUITE_P(Table, RestoredGeometry, ::testing::ValuesIn(kGeometries),
                         lanvik::test::CaseName{});

TEST_F(MainWindowTest, ListsTheStoredExecutablesInKeyOrder) {
  WriteBytes(Path("LANVIK.INI"),
             "[COMMON]\n03=\"third\"\n00=\"first\"\n02=\"\"\n99=\"last\"\n100=\"never\"\n");
  MainWindow& w = Start();
  // Five keys give three rows: the empty 02 is left out, 99 is the last key read and 100 is
  // ignored. The rows close up, so key 03 is row 1. The count is asserted because the lines below
  // read rows that have to exist.
  ASSERT_EQ(w.cboExec->ListCount(), 3);
  EXPECT_EQ(w.cboExec->List(0), u"first");
  EXPECT_EQ(w.cboExec->List(1), u"third");
  EXPECT_EQ(w.cboExec->List(2), u"last");
  EXPECT_EQ(w.cboExec->text(), u"first");
  EXPECT_EQ(w.cboExec->toolTip(), u"first");
}

// The height counts a frame of 400 twips: the inside is the designed 2370 twips whatever frame
// the desktop draws, so the bottom row of buttons is never cut off.
TEST_F(MainWindowTest, TheInsideIsTheDesignedHeightAndHoldsEveryControl) {
  MainWindow& w = Start();
  EXPECT_EQ(w.height(), TwipsToPixels(2370));
  for (const QWidget* c : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // A child that is a window of its own, such as a dialog, has its geometry in screen
    // coordinates, which cannot be compared with the height of this window.
    if (c->isWindow()) continue;
    EXPECT_LE(c->geometry().bottom(), w.height()) << c->metaObject()->className();
  }
}

TEST_F(MainWindowTest, OnlyTheWidthCanChange) {
  MainWindow& w = Start();
  // The two setters act on the outer size. The width is taken over and the controls move with it;
  // the height springs back to the designed one.
  platform::SetFrameWidth(&w, 6000);
  platform::SetFrameHeight(&w, 5000);
  EXPECT_EQ(Frame().width(), 6000);
  EXPECT_EQ(Frame().height(), kOuterHeight);
  EXPECT_EQ(w.cmdQuit->x(), TwipsToPixels(6000 - 1080));
  EXPECT_EQ(w.cmdSet->x(), TwipsToPixels(6000 - 2030));
  EXPECT_EQ(w.cmdGo->x(), TwipsToPixels(6000 - 2980));
  EXPECT_EQ(w.cboOption->width(), TwipsToPixels(6000 - 360));
  // The minimum of 3900 holds for a resize as well as for a stored width, and the buttons are
  // placed by the width that results, not by the 1500 asked for.
  platform::SetFrameWidth(&w, 1500);
  EXPECT_EQ(Frame().width(), 3900);
  EXPECT_EQ(w.cmdModify->x(), TwipsToPixels(3900 - 1080));
}

TEST_F(MainWindowTest, QuitStoresTheGeometry) {
  MainWindow& w = Start();
  w.move(TwipsToPixels(1500), TwipsToPixels(900));
  platform::SetFrameWidth(&w, 6000);
  w.cmdQuit->click();
  EXPECT_EQ(host.ended, 1);
  // The values are those of the outer frame in twips, each with a blank before the number. Only
  // the start is compared, since the lines that follow hold paths in the temporary folder.
  EXPECT_TRUE(Ini().startsWith("[COMMON]\nTOP= 900\nLEFT= 1500\nWIDTH= 6000\nOUTFILE="));
}

// Quitting where the window already stood costs no write: the leading blank of a stored
// geometry value is no change.
TEST_F(MainWindowTest, QuitWithTheGeometryAsStoredWritesNothing) {
  // Comparing contents cannot tell a write of the same bytes from no write. A save that puts a new
  // file in the place of the old one changes the inode; a write into the existing file would keep
  // it and go unnoticed here.
  const auto inode = [&] {
    struct stat st {};
    ::stat(QFile::encodeName(IniPath()).constData(), &st);
    return st.st_ino;
  };
  MainWindow& w = Start();
  w.move(TwipsToPixels(1500), TwipsToPixels(900));
  platform::SetFrameWidth(&w, 6000);
  w.cmdQuit->click();
  const QByteArray stored = Ini();
  const ino_t was = inode();
  // The first quit has stored the numbers in their final form, so this second window opens at the
  // same place and width and has nothing new to store.
  Start().cmdQuit->click();
  EXPECT_EQ(Ini(), stored);
  EXPECT_EQ(inode(), was);
}

// A window the desktop has maximised or made full screen is stored as it stood before, so that
// the next start does not open it as wide as the screen. Full screen also drops the frame that
// the offscreen platform draws in the normal state.
struct DesktopStateCase {
  const char* name;
  Qt::WindowState state;
  // Called on the window through the pointer, so that one test body serves both ways of being
  // enlarged.
  void (QWidget::*show)();
};

LANVIK_CASE_PRINTS_ITS_NAME(DesktopStateCase)

class QuitWhileSizedByTheDesktop : public MainWindowTest,
                                   public ::testing::WithParamInterface<DesktopStateCase> {};

TEST_P(QuitWhileSizedByTheDesktop, StoresThePlaceAndWidthOfTheNormalState) {
  // Written just as a quit writes it, blanks included, so the whole file can be compared
  // afterwards. It also shows that a start on an existing file does not add OUTFILE, ERRFILE or
  // EDITOR.
  const QByteArray stored = "[COMMON]\nTOP= 900\nLEFT= 1500\nWIDTH= 6000\n";
  WriteIni(stored);
  MainWindow& w = Start();
  const Qt::WindowState state = GetParam().state;
  (w.*GetParam().show)();
  // The desktop gives the window its size.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return w.windowState().testFlag(state) && Frame().width() > 6000; }, 5000));
  // The wait above asks for the width as well as the state flag, because the flag can be set
  // before the new size arrives. Quitting in between would find the frame still 6000 wide and
  // prove nothing.
  w.cmdQuit->click();
  EXPECT_EQ(Ini(), stored);
}

const DesktopStateCase kDesktopStates[] = {
    {"Maximised", Qt::WindowMaximized, &QWidget::showMaximized},
    {"FullScreen", Qt::WindowFullScreen, &QWidget::showFullScreen},
};

INSTANTIATE_TEST_SUITE_P(Table, QuitWhileSizedByTheDesktop, ::testing::ValuesIn(kDesktopStates),
                         lanvik::test::CaseName{});

// Under Wayland the window's place can be neither read nor set: quit stores the width and
// keeps the stored place.
TEST_F(MainWindowTest, QuitWhereWindowsCannotBePlacedKeepsTheStoredPlace) {
  host.placesWindows = false;
  WriteBytes(Path("LANVIK.INI"), "[COMMON]\nTOP= 900\nLEFT= 1500\nWIDTH= 4500\n");
  MainWindow& w = Start();
  // Had the quit read this position, the file would say 3000 for both TOP and LEFT; the 900 and
  // 1500 expected below are the values from before.
  w.move(TwipsToPixels(3000), TwipsToPixels(3000));  // what such a platform would not report
  platform::SetFrameWidth(&w, 6000);
  w.cmdQuit->click();
  EXPECT_EQ(Ini(), "[COMMON]\nTOP= 900\nLEFT= 1500\nWIDTH= 6000\n");
}

TEST_F(MainWindowTest, CloseBoxStoresNothing) {
  MainWindow& w = Start();
  const QByteArray before = Ini();
  w.move(TwipsToPixels(1500), TwipsToPixels(900));
  // Closing ends the program just as the button does, but the geometry is stored by the button
  // alone, so the move above is lost.
  w.close();
  EXPECT_EQ(host.ended, 1);
  EXPECT_EQ(Ini(), before);
}

TEST_F(MainWindowTest, EnterAndTheAccessKeyPressTheRunButton) {
  // Appends its first argument to a log beside itself, so the log holds one line for each run and
  // shows both how often the program ran and with which option.
  const QString script = lanvik::test::WriteScript(dir.path(), QStringLiteral("mark.sh"),
                                                   "echo \"$1\" >> \"$0.log\"\n");
  WriteBytes(Path("LANVIK.INI"), "[COMMON]\n00=\"" + script.toUtf8() + "\"\n");
  MainWindow& w = Start();
  w.cboOption->setText(QStringLiteral("typed"));
  const QString log = script + QStringLiteral(".log");
  QTest::keyClick(w.cboOption->lineEdit(), Qt::Key_Return);
  EXPECT_EQ(ReadBytes(log), "typed\n") << "Enter in the option text";
  w.chkDos->setFocus();
  QTest::keyClick(w.chkDos, Qt::Key_Enter);
  EXPECT_EQ(ReadBytes(log), "typed\ntyped\n") << "Enter on a check box";
  // A shortcut works only in the active window, so the test has to wait for activation before it
  // sends Alt+G. The earlier keys went straight to a widget and did not need this.
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.cboOption->setFocus();
  QTest::keyClick(w.windowHandle(), Qt::Key_G, Qt::AltModifier);  // as the platform delivers it
  // An access key animates the button and clicks it a moment later.
  for (int i = 0; i < 40 && ReadBytes(log).count('\n') < 3; ++i) QTest::qWait(50);
  EXPECT_EQ(ReadBytes(log), "typed\ntyped\ntyped\n") << "Alt+G";
  EXPECT_EQ(w.cboOption->text(), u"typed") << "Enter leaves the option text as it is";
}

// What the first keys do at start: the keyboard is in the option text, its text selected.
struct FirstKeysCase {
  const char* name;
  std::vector<Qt::Key> keys;
  const char* optionText;  // afterwards
  bool runs;
};

LANVIK_CASE_PRINTS_ITS_NAME(FirstKeysCase)

const FirstKeysCase kFirstKeys[] = {
    {"TypingReplacesTheText", {Qt::Key_N, Qt::Key_Minus, Qt::Key_C}, "n-c", false},
    {"SpaceTypesABlank", {Qt::Key_Space, Qt::Key_C}, " c", false},
    {"EndKeepsTheText", {Qt::Key_End, Qt::Key_Space, Qt::Key_C}, "-old c", false},
    {"AnArrowKeepsTheText", {Qt::Key_Left, Qt::Key_X}, "-olxd", false},
    {"EnterRunsTheText", {Qt::Key_Return}, "-old", true},
};

class FirstKeys : public MainWindowTest, public ::testing::WithParamInterface<FirstKeysCase> {};

TEST_P(FirstKeys, GoToTheOptionText) {
  const QString script = lanvik::test::WriteScript(dir.path(), QStringLiteral("mark.sh"),
                                                   "echo \"$1\" >> \"$0.log\"\n");
  WriteBytes(Path("LANVIK.INI"), "[COMMON]\n00=\"" + script.toUtf8() + "\"\n[" + script.toUtf8() +
                                     "]\nDOS=\"0\"\n00=\"-old\"\n");
  MainWindow& w = Start();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  ASSERT_EQ(QApplication::focusWidget(), w.cboOption);
  EXPECT_EQ(w.cboOption->lineEdit()->selectedText(), u"-old");
  for (Qt::Key key : GetParam().keys) QTest::keyClick(w.windowHandle(), key);
  EXPECT_EQ(w.cboOption->text(), QString::fromUtf8(GetParam().optionText));
  EXPECT_EQ(QFile::exists(script + QStringLiteral(".log")), GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(Table, FirstKeys, ::testing::ValuesIn(kFirstKeys),
                         lanvik::test::CaseName{});

// With nothing in the list there is nothing to run: the keyboard starts on 追加.
TEST_F(MainWindowTest, AnEmptyListStartsOnAdd) {
  MainWindow& w = Start();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_EQ(QApplication::focusWidget(), w.cmdExec);
}

// Every box has an access key of its own, which checks it as a click would; no two controls
// of the window share one (a shared key only moves the focus between them).
struct BoxKeyCase {
  const char* name;
  platform::CheckBox* MainWindow::*box;
  Qt::Key key;
};

LANVIK_CASE_PRINTS_ITS_NAME(BoxKeyCase)

const BoxKeyCase kBoxKeys[] = {
    {"Com", &MainWindow::chkDos, Qt::Key_C},    {"Std", &MainWindow::chkStdOut, Qt::Key_D},
    {"Err", &MainWindow::chkStdErr, Qt::Key_E}, {"View", &MainWindow::chkView, Qt::Key_V},
    {"Lfn", &MainWindow::chkLFN, Qt::Key_L},
};

class BoxKey : public MainWindowTest, public ::testing::WithParamInterface<BoxKeyCase> {};

TEST_P(BoxKey, ChecksItsBox) {
  WriteBytes(Path("LANVIK.INI"),
             "[COMMON]\n00=\"/bin/cc\"\n[/bin/cc]\nDOS=\"0\"\nSTDOUT=\"1\"\nVIEW=\"0\"\n");
  MainWindow& w = Start();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  platform::CheckBox* box = w.*GetParam().box;
  const BoxState before = box->value();
  QTest::keyClick(w.windowHandle(), GetParam().key, Qt::AltModifier);
  // An access key animates the box and clicks it a moment later.
  for (int i = 0; i < 40 && box->value() == before; ++i) QTest::qWait(50);
  EXPECT_NE(box->value(), before);
  EXPECT_EQ(QApplication::focusWidget(), box);
}

INSTANTIATE_TEST_SUITE_P(Table, BoxKey, ::testing::ValuesIn(kBoxKeys), lanvik::test::CaseName{});

TEST_F(MainWindowTest, NoTwoControlsShareAnAccessKey) {
  MainWindow& w = Start();
  QStringList keys;
  for (const QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
    const QKeySequence key = QKeySequence::mnemonic(b->text());
    ASSERT_FALSE(key.isEmpty()) << b->text().toStdString() << " has no access key";
    keys << key.toString();
  }
  EXPECT_EQ(keys.size(), 11);
  keys.removeDuplicates();
  EXPECT_EQ(keys.size(), 11) << keys.join(u' ').toStdString();
}

struct FocusedButtonCase {
  const char* name;
  // A pointer to member, because the table is built before a window exists; the test applies it to
  // its own window to get the button.
  QPushButton* MainWindow::*button;
  Qt::Key key;
};

LANVIK_CASE_PRINTS_ITS_NAME(FocusedButtonCase)

const FocusedButtonCase kFocusedButtons[] = {
    {"EnterOnQuit", &MainWindow::cmdQuit, Qt::Key_Return},
    {"EnterOnSettings", &MainWindow::cmdSet, Qt::Key_Return},
    {"KeypadEnterOnAdd", &MainWindow::cmdExec, Qt::Key_Enter},
    {"EnterOnModify", &MainWindow::cmdModify, Qt::Key_Return},
    {"EnterOnBrowse", &MainWindow::cmdOption, Qt::Key_Return},
    {"SpaceOnQuit", &MainWindow::cmdQuit, Qt::Key_Space},
    {"SpaceOnSettings", &MainWindow::cmdSet, Qt::Key_Space},
};

class FocusedButton : public MainWindowTest,
                      public ::testing::WithParamInterface<FocusedButtonCase> {};

// A keyboard user who tabs to a button and presses Enter (or Space) presses that button, and
// does not run the selected program.
TEST_P(FocusedButton, TakesEnterAndSpaceInsteadOfTheRunButton) {
  const QString script =
      lanvik::test::WriteScript(dir.path(), QStringLiteral("mark.sh"), "echo ran >> \"$0.log\"\n");
  WriteBytes(Path("LANVIK.INI"), "[COMMON]\n00=\"" + script.toUtf8() + "\"\n");
  MainWindow& w = Start();
  QPushButton* button = w.*GetParam().button;
  int clicks = 0;
  // Counts beside the handlers the window has connected itself, which still run. Exactly one click
  // is wanted, so a key that is handled twice fails as well.
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  button->setFocus();
  QTest::keyClick(button, GetParam().key);
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(QFile::exists(script + QStringLiteral(".log"))) << "the program ran";
}

INSTANTIATE_TEST_SUITE_P(Table, FocusedButton, ::testing::ValuesIn(kFocusedButtons),
                         lanvik::test::CaseName{});

TEST_F(MainWindowTest, RunButtonRunsTheSelectedExecutableWithTheOptionText) {
  const QString script =
      lanvik::test::WriteScript(dir.path(), QStringLiteral("echo.sh"), "echo \"[$*]\"\n");
  WriteBytes(Path("LANVIK.INI"), "[COMMON]\n00=\"" + script.toUtf8() + "\"\n");
  MainWindow& w = Start();
  w.chkStdOut->setValue(BoxState::Checked);
  w.cboOption->setText(QStringLiteral("a  b"));
  w.cmdGo->click();
  // The two blanks of the option text have become one: the text was split into the arguments a and
  // b, and the script's $* joins them with a single blank. Passed as one argument, it would have
  // kept both.
  EXPECT_EQ(ReadBytes(Path("LVKTMP.TXT")), "[a b]\n");
  EXPECT_TRUE(ui.messages.empty());
}

class LineBreakOption : public MainWindowTest, public ::testing::WithParamInterface<QString> {};

// An option text pasted with a line break (or a NUL) cannot go into the history: it is refused
// before it runs, with a word, rather than run and then lost from the history silently.
TEST_P(LineBreakOption, IsRefusedBeforeTheRun) {
  const QString script =
      lanvik::test::WriteScript(dir.path(), QStringLiteral("mark.sh"), "echo ran > \"$0.ran\"\n");
  WriteBytes(Path("LANVIK.INI"), "[COMMON]\n00=\"" + script.toUtf8() + "\"\n");
  MainWindow& w = Start();
  // Read after the start, which may itself store defaults for the selected executable; from here
  // on the file must stay as it is.
  const QByteArray before = ReadBytes(Path("LANVIK.INI"));
  w.cboOption->setText(GetParam());
  w.cmdGo->click();
  EXPECT_EQ(ui.messages, std::vector{QStringLiteral("オプションに改行は使えません")});
  EXPECT_FALSE(QFile::exists(script + QStringLiteral(".ran"))) << "it did not run";
  EXPECT_EQ(ReadBytes(Path("LANVIK.INI")), before);
  EXPECT_EQ(w.cboOption->text(), GetParam()) << "the text stays, to be mended";
}

// The length 3 is needed because the string would otherwise end at its NUL. No name generator is
// given, so the cases are numbered; their texts could not serve as test names.
INSTANTIATE_TEST_SUITE_P(Table, LineBreakOption,
                         ::testing::Values(QStringLiteral("one\ntwo"), QStringLiteral("a\r\nb"),
                                           QString::fromUtf16(u"x\0y", 3)));

// A NUL pasted into the option text would cut the command line where the program gets it
// ("prog a<NUL>b c" ran "prog a"): it is refused as a line break is, through the clipboard and
// the keys as the user pastes it.
TEST_F(MainWindowTest, APastedNulIsRefusedAsALineBreakIs) {
  const QString script = lanvik::test::WriteScript(dir.path(), QStringLiteral("mark.sh"),
                                                   "echo \"$@\" > \"$0.ran\"\n");
  WriteBytes(Path("LANVIK.INI"), "[COMMON]\n00=\"" + script.toUtf8() + "\"\n");
  MainWindow& w = Start();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  const QString pasted = QString::fromUtf16(u"a\0b c", 5);
  QGuiApplication::clipboard()->setText(pasted);
  QTest::keyClick(w.windowHandle(), Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(w.cboOption->text(), pasted);
  QTest::keyClick(w.windowHandle(), Qt::Key_Return);
  EXPECT_EQ(ui.messages, std::vector{QStringLiteral("オプションに改行は使えません")});
  EXPECT_FALSE(QFile::exists(script + QStringLiteral(".ran")))
      << ReadBytes(script + QStringLiteral(".ran")).toStdString();
}

TEST_F(MainWindowTest, ARunShowsItsOutputAndMovesItsExecutableAndOptionToTheTop) {
  // Logs its arguments one to a line, so the log shows which files the editor was given and how
  // many.
  const QString editor = lanvik::test::WriteScript(dir.path(), QStringLiteral("editor.sh"),
                                                   "printf '%s\\n' \"$@\" >> \"$0.log\"\n");
  const QString second =
      lanvik::test::WriteScript(dir.path(), QStringLiteral("second.sh"), "echo $1\n");
  WriteBytes(Path("LANVIK.INI"),
             "[COMMON]\nEDITOR=\"" + editor.toUtf8() + "\"\n00=\"/bin/true\"\n01=\"" +
                 second.toUtf8() + "\"\n[" + second.toUtf8() +
                 "]\nDOS=\"0\"\nSTDOUT=\"1\"\nSTDERR=\"1\"\nVIEW=\"1\"\n00=\"old\"\n");
  MainWindow& w = Start();
  // Selecting the second entry loads its boxes and the option old from its section, so the new
  // text has to be set after this line or it would be overwritten.
  w.cboExec->SetListIndex(1);
  w.cboOption->setText(QStringLiteral("new"));
  w.cmdGo->click();

  EXPECT_EQ(w.cboExec->List(0), second);
  EXPECT_EQ(w.cboExec->List(1), u"/bin/true");
  EXPECT_EQ(w.cboExec->text(), second);
  EXPECT_EQ(w.cboOption->text(), u"new");
  EXPECT_EQ(w.cboOption->List(1), u"old");
  EXPECT_EQ(w.chkStdOut->value(), BoxState::Checked) << "nothing was reloaded";
  EXPECT_FALSE(QFile::exists(Path("LVKERR.TXT"))) << "the empty error file is deleted";
  const QString log = editor + QStringLiteral(".log");
  // The editor may still be running when the click returns, so its log is polled, for 100 × 50 ms
  // = 5 seconds at most. The output file needs no such wait.
  for (int i = 0; i < 100 && ReadBytes(log).isEmpty(); ++i) QTest::qWait(50);
  // One line alone: the editor was given the output file and not the deleted error file, although
  // both boxes were checked.
  EXPECT_EQ(ReadBytes(log), Path("LVKTMP.TXT").toUtf8() + "\n");

  // The order survives a restart.
  window.reset();
  // The window that w refers to is gone after the reset, so the checks from here on go through
  // this one, which has nothing but the settings file to get the order from.
  MainWindow& again = Start();
  EXPECT_EQ(again.cboExec->List(0), second);
  EXPECT_EQ(again.cboOption->List(0), u"new");
  EXPECT_EQ(again.cboOption->List(1), u"old");
}

// The same failure is told once while nothing is stored, with why; the quit says what is lost.
TEST_F(MainWindowTest, AFailedSettingsWriteIsToldOnceWithWhyAndAgainAtQuit) {
  // Has to be set before the start, since the window writes its defaults while starting. The
  // missing folder makes each of those writes fail.
  settingsFile = Path("no-such-folder/LANVIK.INI");  // the file cannot be created there
  MainWindow& w = Start();
  const QString message = QStringLiteral("設定ファイルに書き込めません: ") + settingsFile +
                          QStringLiteral(
                              "\nフォルダーが見つかりません\n変更は覚えておき、次に"
                              "書き込めたときに保存します");
  // The six are TOP, LEFT, WIDTH, OUTFILE, ERRFILE and EDITOR, one write for each default.
  // Comparing the whole vector proves that a single message came of them.
  EXPECT_EQ(ui.messages, std::vector{message}) << "six writes failed at the first start";
  w.cmdQuit->click();
  EXPECT_EQ(
      ui.messages,
      (std::vector{message, QStringLiteral("保存できなかった変更があります。終了すると"
                                           "失われます: ") +
                                settingsFile + QStringLiteral("\nフォルダーが見つかりません")}));
}

TEST_F(MainWindowTest, ARefusedWriteIsNoFailure) {
  MainWindow& w = Start();
  // A write that is refused for its empty section name differs from one that fails: there is no
  // message, and nothing is kept for a later write.
  w.chkStdOut->click();  // no executable is selected: its section would have no name
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_FALSE(Ini().contains("STDOUT"));
}

TEST_F(MainWindowTest, SettingsFileThatIsNoIniFileLosesNothing) {
  // The length is given because the bytes begin with a NUL, which would otherwise end the string
  // at once.
  QByteArray garbage("\x00\x01[\xFF\xFE]\r\n=\r\nTOP\r\n", 16);
  // Gives values from 1 to 251, so no further NUL. As 251 is prime, the step of 7 passes through
  // all of them, among them the line breaks, = and [ that mean something in a settings file.
  for (int i = 0; i < 3000; ++i) garbage.append(static_cast<char>((i * 7) % 251 + 1));
  // Without a [ no line can open a section, so what the window stores cannot land inside the
  // garbage and has to follow it. That is why the file can be compared by its beginning.
  garbage.replace('[', '{');
  WriteBytes(Path("LANVIK.INI"), garbage);
  MainWindow& w = Start();
  EXPECT_EQ(Frame().topLeft(), QPoint(0, 0));
  w.cmdQuit->click();
  EXPECT_TRUE(Ini().startsWith(garbage));
}

}  // namespace
}  // namespace lanvik::app

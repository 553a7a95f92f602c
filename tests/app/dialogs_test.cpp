// SPDX-License-Identifier: MIT
// The two dialogs and the option picker, worked through the modal and file dialog seams.
#include "app/app_fixture.h"
#include "dialogs/add_exec_dialog.h"
#include "dialogs/settings_dialog.h"
#include "platform/widgets/twips.h"
#include "support/cases.h"
#include "support/environment.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace lanvik::app {
namespace {

using dialogs::AddExecDialog;
using dialogs::SettingsDialog;
using platform::BoxState;

// The sources hold the captions as UTF-8 literals, so the decoding is spelled out here. A Latin-1
// reading would turn 決定 into other characters and every comparison with a Japanese caption would
// fail.
QString S(const char* s) {
  return QString::fromUtf8(s);
}
QStringList Files(std::initializer_list<const char*> names) {
  QStringList list;
  for (const char* n : names) list << S(n);
  return list;
}

// The dialogs are modal, so a test cannot act on one after the click that opens it. The order is
// therefore fixed: queue a script with Then, queue the file dialog answers, click the button, and
// check the results once the click has returned and the script has run inside it.
class Dialogs : public test::AppTest {
 protected:
  // The main window with two executables, the first selected.
  MainWindow& StartWithTwo() {
    // The geometry is in twips. TOP 1500 and LEFT 3000 are the numbers from which the placement
    // test derives the add dialog's corner, so changing them here means changing that expectation
    // too. The file has to be written before Start, which opens the window on it.
    WriteIni("[COMMON]\nTOP= 1500\nLEFT= 3000\nWIDTH= 4500\n00=\"/bin/cc -c\"\n01=\"/bin/ls\"\n");
    return Start();
  }
  // The type argument must name the dialog that the matching click opens, since the cast below is
  // not checked. Scripts are used in the order they were queued, so two calls followed by two
  // clicks pair up first with first. Scripts may capture locals of the test by reference because
  // they run while the test body is still active.
  template <typename Dialog>
  void Then(std::function<void(Dialog&)> script) {
    modal.scripts.push_back([script](QDialog& d) { script(static_cast<Dialog&>(d)); });
  }
  QStringList Execs() const {
    QStringList items;
    for (int i = 0; i < window->cboExec->ListCount(); ++i) items << window->cboExec->List(i);
    return items;
  }
};

// Every caption stands inside its button with a few pixels to spare on each side, the
// full-width parentheses of "追加（&A）" and "中止（&N）" included.
void ExpectCaptionsInside(const QWidget& window) {
  // The ampersand marks the access key and is not drawn, so it is taken out before measuring:
  // "追加（&A）" is measured as "追加（A）". The text may use the button's width less 6 pixels, which is 3
  // on each side when centred.
  for (const QPushButton* b : window.findChildren<QPushButton*>()) {
    const QString caption = QString(b->text()).remove(u'&');
    EXPECT_LE(QFontMetricsF(b->font()).horizontalAdvance(caption), b->width() - 6.0)
        << caption.toStdString();
  }
}

TEST_F(Dialogs, EveryCaptionStandsInsideItsButton) {
  MainWindow& w = StartWithTwo();
  ExpectCaptionsInside(w);
  Then<AddExecDialog>([&](AddExecDialog& d) { ExpectCaptionsInside(d); });
  w.cmdExec->click();
  Then<SettingsDialog>([&](SettingsDialog& d) { ExpectCaptionsInside(d); });
  w.cmdSet->click();
  // The expectations inside the scripts count for nothing if a dialog never opened. Two runs prove
  // that both buttons brought up their dialog and that its captions were measured.
  EXPECT_EQ(modal.runs, 2);
}

// A name without "/" completes from the programs on PATH, a path from the file system; the
// completions are offered, never put into the text.
TEST_F(Dialogs, TheEntryTextCompletesProgramNamesAndPaths) {
  const QString bin = Path("bin");
  ASSERT_TRUE(QDir().mkpath(bin + QStringLiteral("/sub")));
  for (const char* name : {"lanvik-tool", "lanvik-tail"})
    lanvik::test::WriteScript(bin, S(name), "true\n");
  // This file shares the typed prefix but is written as plain bytes instead of as a script. It
  // would be a third completion for "lanvik-t" if the completer took file names without asking
  // whether they can be executed.
  lanvik::test::WriteBytes(bin + QStringLiteral("/lanvik-text"), "not a program\n");
  const lanvik::test::ScopedEnvironment path("PATH", QFile::encodeName(bin));
  MainWindow& w = Start();
  Then<AddExecDialog>([&](AddExecDialog& d) {
    QCompleter* completer = d.txtExec->completer();
    // An ASSERT in a script returns from the lambda alone. The test body goes on after the click,
    // so checks placed there must not rely on the script having reached its end.
    ASSERT_NE(completer, nullptr);
    QTest::keyClicks(d.txtExec, S("lanvik-t"));
    EXPECT_EQ(d.txtExec->text(), S("lanvik-t")) << "nothing is inserted on its own";
    // This walks the completions without opening the popup: setCurrentRow returns false for the
    // first row past the end, which stops the loop. It moves the completer's current row as it
    // goes, but leaves the text field alone.
    const auto offered = [completer] {
      QStringList names;
      for (int i = 0; completer->setCurrentRow(i); ++i) names << completer->currentCompletion();
      return names;
    };
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return offered().size() == 2; }, 5000));  // PATH is read meanwhile
    // The scripts were created with tool before tail, so this order also shows that the offered
    // names are sorted and do not follow creation order.
    EXPECT_EQ(offered(), (QStringList{S("lanvik-tail"), S("lanvik-tool")}));
    d.txtExec->clear();
    QTest::keyClicks(d.txtExec, bin + S("/su"));
    // Completions of a path may arrive after the keys have been handled, so the count is polled
    // for up to five seconds. In the folder bin, "/su" fits the subfolder sub and none of the
    // three files.
    EXPECT_TRUE(QTest::qWaitFor([&] { return completer->completionCount() == 1; }, 5000));
    EXPECT_EQ(completer->currentCompletion(), bin + S("/sub"));
    EXPECT_EQ(d.txtExec->text(), bin + S("/su"));
    d.cmdNo->click();
  });
  w.cmdExec->click();
}

// A long PATH (10 000 entries, the same folder again and again, by name and through a link, and
// many folders that are not there) holds up nothing: the dialog is there before any of it is
// read, takes the user's keys, and the program names come as PATH is read.
TEST_F(Dialogs, TheEntryDialogIsUsableAtOnceWithALongPath) {
  const QString bin = Path("bin");
  ASSERT_TRUE(QDir().mkpath(bin));
  for (const char* name : {"lanvik-tool", "lanvik-tail"})
    lanvik::test::WriteScript(bin, S(name), "true\n");
  ASSERT_TRUE(QFile::link(bin, Path("link")));
  QStringList entries;
  // Four entries in 2500 rounds make the 10 000. Both scripts can be reached through bin and
  // through link in each round, 5000 times in all, and still have to show up once each in the
  // completions.
  for (int i = 0; i < 2500; ++i)
    entries << bin << Path("link") << Path("missing-%1").arg(i) << S("/usr/bin");
  ASSERT_EQ(entries.size(), 10000);
  const lanvik::test::ScopedEnvironment path("PATH", QFile::encodeName(entries.join(u':')));
  MainWindow& w = Start();
  Then<AddExecDialog>([&](AddExecDialog& d) {
    QCompleter* completer = d.txtExec->completer();
    ASSERT_NE(completer, nullptr);
    // This has to come before anything that runs the event loop, such as the key clicks and
    // qWaitFor below. An empty model at this point shows that opening the dialog did not wait for
    // the folders to be read.
    EXPECT_EQ(completer->model()->rowCount(), 0) << "the dialog came after PATH was read";
    QTest::keyClicks(d.txtExec, S("lanvik-t"));
    EXPECT_EQ(d.txtExec->text(), S("lanvik-t"));
    const auto offered = [completer] {
      QStringList names;
      for (int i = 0; completer->setCurrentRow(i); ++i) names << completer->currentCompletion();
      return names;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return offered().size() == 2; }, 10000));
    EXPECT_EQ(offered(), (QStringList{S("lanvik-tail"), S("lanvik-tool")}));
    d.cmdNo->click();
  });
  w.cmdExec->click();
}

// A folder of PATH that hangs (a dead network mount, here a reader of it that does not answer
// until the test lets it) holds up nothing: the dialog is there and takes the user's keys, a path
// completes from the file system and 決定 adds it while the folder has not answered; the names
// of the folders after it come once it has.
TEST_F(Dialogs, AFolderOfPathThatHangsHoldsUpNothing) {
  const QString bin = Path("bin");
  ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(Path("hung")));
  lanvik::test::WriteScript(bin, S("lanvik-tool"), "true\n");
  // The state is held by shared_ptr in both the reader and the script, so a reader that is still
  // waiting when the test body has ended does not touch destroyed objects. Both flags are read and
  // written under the mutex.
  struct Hung {
    std::mutex mutex;
    std::condition_variable answer;
    bool letGo = false;     // the test lets the folder answer
    bool answered = false;  // it did (let go, or after half a minute)
  };
  const auto hung = std::make_shared<Hung>();
  readFolder = [hung](const QString& folder) {
    if (!folder.endsWith(u"/hung")) return platform::ProgramsInFolder(folder);
    std::unique_lock lock(hung->mutex);
    // The predicate is tested before sleeping as well as after each wake-up, so a letGo set before
    // the reader gets here is not missed, and a spurious wake-up does not count as an answer.
    hung->answer.wait_for(lock, std::chrono::seconds(30), [&] { return hung->letGo; });
    hung->answered = true;
    return QStringList();
  };
  const auto answered = [hung] {
    std::lock_guard lock(hung->mutex);
    return hung->answered;
  };
  // The folder that hangs stands first. The program in bin can therefore be offered by its bare
  // name only after the reader has come past hung, which is what the second half of the script
  // waits for.
  const lanvik::test::ScopedEnvironment path("PATH", QFile::encodeName(Path("hung") + u':' + bin));
  MainWindow& w = Start();
  Then<AddExecDialog>([&](AddExecDialog& d) {
    EXPECT_FALSE(answered()) << "the dialog came only once the folder that hangs had answered";
    QCompleter* completer = d.txtExec->completer();
    ASSERT_NE(completer, nullptr);
    QTest::keyClicks(d.txtExec, bin + S("/lanvik-to"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return completer->completionCount() == 1; }, 10000));
    EXPECT_EQ(completer->currentCompletion(), bin + S("/lanvik-tool"));
    // Checked again after the path completion has arrived: had the completion waited for the
    // folder, the flag would be set by now.
    EXPECT_FALSE(answered());
    {
      // The inner block releases the mutex before notify_all. The woken reader needs that same
      // mutex to leave its wait, so notifying while holding it would only make it block once more.
      std::lock_guard lock(hung->mutex);
      hung->letGo = true;
    }
    hung->answer.notify_all();
    d.txtExec->clear();
    QTest::keyClicks(d.txtExec, S("lanvik-t"));
    // The first condition asks for a selectable row, the second for exactly one match. Both are
    // polled, because the names from bin are delivered some time after the folder has been let go.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return completer->setCurrentRow(0) && completer->completionCount() == 1; }, 10000));
    EXPECT_EQ(completer->currentCompletion(), S("lanvik-tool")) << "the names after it came";
    d.txtExec->setText(bin + S("/lanvik-tool"));
    d.cmdYes->click();
  });
  w.cmdExec->click();
  // A new entry goes to the top of the list, so index 0 is the one just added.
  EXPECT_EQ(w.cboExec->List(0), bin + S("/lanvik-tool"));
}

TEST_F(Dialogs, AddOpensEmptyBelowAndRightOfTheMainWindow) {
  MainWindow& w = StartWithTwo();
  bool seen = false;
  Then<AddExecDialog>([&](AddExecDialog& d) {
    seen = true;
    EXPECT_EQ(d.windowTitle(), S("実行ファイルの選択"));
    EXPECT_EQ(d.txtExec->text(), u"");
    // The dialog stands 400 twips right of and below the main window: x comes from LEFT, 3000 +
    // 400 = 3400, and y from TOP, 1500 + 400 = 1900. The sum is converted in one go, since
    // converting the two parts separately could round to a different pixel.
    EXPECT_EQ(d.frameGeometry().topLeft(),
              QPoint(platform::TwipsToPixels(3000 + 400), platform::TwipsToPixels(1500 + 400)));
    EXPECT_EQ(d.cmdSelExe->text(), S("参照（&S）"));
    EXPECT_EQ(d.cmdYes->text(), S("決定(&Y)"));
    EXPECT_EQ(d.cmdNo->text(), S("中止（&N）"));
    EXPECT_DOUBLE_EQ(d.txtExec->font().pointSizeF(), 11.25);
    d.cmdNo->click();
  });
  w.cmdExec->click();
  EXPECT_TRUE(seen);
  EXPECT_EQ(Execs(), Files({"/bin/cc -c", "/bin/ls"}));
  EXPECT_EQ(w.addExecState(), nullptr) << "closing discards the dialog's state";
}

TEST_F(Dialogs, ModifiedTextBecomesANewSelectedEntryAndTheOldOneStays) {
  MainWindow& w = StartWithTwo();
  // Taken after Start and before the change, so the comparison at the end covers what the window
  // itself may have written for this executable. The old section must come out byte for byte the
  // same.
  const QByteArray oldSection = Section(S("/bin/cc -c"));
  Then<AddExecDialog>([&](AddExecDialog& d) {
    EXPECT_EQ(d.windowTitle(), S("実行ファイルの修正"));
    EXPECT_EQ(d.txtExec->text(), u"/bin/cc -c");
    d.txtExec->setText(S("/bin/cc -O2"));
    EXPECT_EQ(d.txtExec->toolTip(), u"/bin/cc -O2");
    d.cmdYes->click();
  });
  w.cmdModify->click();
  // Modifying does not replace: the new text is put in front and selected, and the old entry moves
  // down to second place. The new entry gets a section of its own with all six keys, which the
  // next expectation spells out in file order.
  EXPECT_EQ(Execs(), Files({"/bin/cc -O2", "/bin/cc -c", "/bin/ls"}));
  EXPECT_EQ(w.cboExec->text(), u"/bin/cc -O2");
  EXPECT_EQ(Section(S("/bin/cc -O2")),
            "[/bin/cc -O2]\nOPTDIR=\"/\"\nDOS=\"0\"\nSTDOUT=\"0\"\nSTDERR=\"0\"\nVIEW=\"0\"\n"
            "LFN=\"0\"\n");
  EXPECT_EQ(Section(S("/bin/cc -c")), oldSection);
}

TEST_F(Dialogs, OkWithAnEmptyTextDoesNothing) {
  MainWindow& w = StartWithTwo();
  Then<AddExecDialog>([&](AddExecDialog& d) {
    d.cmdYes->click();
    // An empty text must not end the dialog, so the script still has to close it with cmdNo. Two
    // entries in the list afterwards show that no blank one was added.
    EXPECT_NE(d.result(), QDialog::Accepted) << "the dialog stays open";
    d.cmdNo->click();
  });
  w.cmdExec->click();
  EXPECT_EQ(Execs().size(), 2);
}

TEST_F(Dialogs, AddingATextAlreadyListedGivesASecondEntry) {
  MainWindow& w = StartWithTwo();
  Then<AddExecDialog>([&](AddExecDialog& d) {
    d.txtExec->setText(S("/bin/ls"));
    d.cmdYes->click();
  });
  w.cmdExec->click();
  // The list is not made free of duplicates: the same text stands at the top and in its old place.
  EXPECT_EQ(Execs(), Files({"/bin/ls", "/bin/cc -c", "/bin/ls"}));
}

TEST_F(Dialogs, BrowsingWithLfnAppendsQuotedPathsAndMovesThePicker) {
  MainWindow& w = StartWithTwo();
  w.chkLFN->setValue(BoxState::Checked);
  // One answer is used up per browse click, in this order. Each inner list is what the user picked
  // in one go, and std::nullopt, used in other tests, stands for a cancelled dialog.
  fileDialogs.answers = {Files({"/opt/my tools/cc"}), Files({"/usr/bin/x y"})};
  Then<AddExecDialog>([&](AddExecDialog& d) {
    d.cmdSelExe->click();
    d.cmdSelExe->click();
    // Picks in this dialog are joined with nothing between them, so two quoted paths touch. The
    // option picker of the main window behaves differently and puts a blank between words.
    EXPECT_EQ(d.txtExec->text(), u"\"/opt/my tools/cc\"\"/usr/bin/x y\"");
    d.cmdNo->click();
  });
  w.cmdExec->click();
  ASSERT_EQ(fileDialogs.requests.size(), 2u);
  // Before the first pick the folder is that of the selected program: "/bin/cc -c" gives "/bin/",
  // with the argument left out. After the pick of "/opt/my tools/cc" the second request starts in
  // "/opt/my tools/".
  EXPECT_EQ(fileDialogs.requests[0].initDir, u"/bin/") << "handed over by the selection";
  EXPECT_EQ(fileDialogs.requests[0].filters.at(0).caption, S("実行ファイル"));
  EXPECT_EQ(fileDialogs.requests[0].filters.at(0).patterns,
            Files({"*.exe", "*.com", "*.bat", "*.pif"}));
  EXPECT_FALSE(fileDialogs.requests[0].multiple);
  EXPECT_EQ(fileDialogs.requests[1].initDir, u"/opt/my tools/");
}

TEST_F(Dialogs, BrowsingWithoutLfnAppendsTheAnswerUnchanged) {
  MainWindow& w = StartWithTwo();
  fileDialogs.answers = {Files({"/usr/bin/a", "/usr/bin/b"})};
  Then<AddExecDialog>([&](AddExecDialog& d) {
    d.txtExec->setText(S("x "));
    d.cmdSelExe->click();
    // With LFN off, several picks are written as the folder once and then the bare names:
    // /usr/bin/a and /usr/bin/b become "/usr/bin a b". The typed "x " stays in front.
    EXPECT_EQ(d.txtExec->text(), u"x /usr/bin a b");
    d.cmdNo->click();
  });
  w.cmdExec->click();
  EXPECT_TRUE(fileDialogs.requests.at(0).multiple) << "OFN_NOLONGNAMES | OFN_ALLOWMULTISELECT";
}

TEST_F(Dialogs, BrowsingWithoutLfnQuotesWhatTheSplitWouldBreak) {
  MainWindow& w = StartWithTwo();
  fileDialogs.answers = {Files({"/opt/my tools/cc"}), Files({"/d/my e/a", "/d/my e/b c"})};
  Then<AddExecDialog>([&](AddExecDialog& d) {
    d.cmdSelExe->click();
    EXPECT_EQ(d.txtExec->text(), u"\"/opt/my tools/cc\"");
    d.cmdSelExe->click();
    // Quotes are decided word by word. For /d/my e/a and /d/my e/b c, the folder "/d/my e" and the
    // name "b c" contain blanks and are quoted, while a stays bare. The first pick is kept, and
    // the new text follows it directly.
    EXPECT_EQ(d.txtExec->text(), u"\"/opt/my tools/cc\"\"/d/my e\" a \"b c\"");
    d.cmdNo->click();
  });
  w.cmdExec->click();
  EXPECT_EQ(fileDialogs.requests.at(1).initDir, u"/opt/my tools/");
}

// A program in single quotes, typed or quoted so by a pick ("$" means something in double
// quotes), opens the picker in its whole folder.
TEST_F(Dialogs, ThePickerOpensInTheFolderOfASingleQuotedProgram) {
  WriteIni("[COMMON]\n00=\"'/opt/my tools/cc' -v\"\n");
  MainWindow& w = Start();
  fileDialogs.answers = {Files({"/opt/cost $5/cc"}), std::nullopt};
  Then<AddExecDialog>([&](AddExecDialog& d) {
    d.txtExec->clear();
    d.cmdSelExe->click();
    EXPECT_EQ(d.txtExec->text(), u"'/opt/cost $5/cc'");
    d.cmdSelExe->click();
    d.cmdNo->click();
  });
  w.cmdExec->click();
  ASSERT_EQ(fileDialogs.requests.size(), 2u);
  EXPECT_EQ(fileDialogs.requests[0].initDir, u"/opt/my tools/") << "handed over by the selection";
  // The second request takes its folder from the first pick. Reading the quoted text only up to
  // its first blank would have cut the path at "/opt/cost", so this shows that the quotes are
  // honoured.
  EXPECT_EQ(fileDialogs.requests[1].initDir, u"/opt/cost $5/");
}

// A program picked from a folder with blanks in its name, LFN off, runs when added.
TEST_F(Dialogs, AProgramPickedFromAFolderWithBlanksRuns) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(S("my tools")));
  // The script prints one line per argument it receives, so the output file shows exactly how the
  // command line was split into words.
  const QString script = lanvik::test::WriteScript(dir.filePath(S("my tools")), S("words.sh"),
                                                   "printf '%s\\n' \"$@\"\n");
  WriteIni("[COMMON]\n");
  MainWindow& w = Start();
  ASSERT_EQ(w.chkLFN->value(), BoxState::Unchecked);
  fileDialogs.answers = {QStringList{script}};
  Then<AddExecDialog>([&](AddExecDialog& d) {
    d.cmdSelExe->click();
    d.cmdYes->click();
  });
  w.cmdExec->click();
  w.chkStdOut->setValue(BoxState::Checked);
  w.cboOption->setText(S("'a b'"));
  w.cmdGo->click();
  EXPECT_EQ(ui.messages, std::vector<QString>{});
  // The option 'a b' arrives as one argument and gives a single line; two words would give a and b
  // on separate lines. That there is any output also proves that the program's own path, with its
  // blank in "my tools", was not split.
  EXPECT_EQ(lanvik::test::ReadBytes(Path("LVKTMP.TXT")), "a b\n");
}

TEST_F(Dialogs, ACancelledBrowseChangesNothing) {
  MainWindow& w = StartWithTwo();
  w.chkLFN->setValue(BoxState::Checked);
  fileDialogs.answers = {Files({"/a/b"}), std::nullopt, Files({"/c/d"})};
  Then<AddExecDialog>([&](AddExecDialog& d) {
    d.cmdSelExe->click();
    d.cmdSelExe->click();  // cancelled: the previous pick is not appended again
    EXPECT_EQ(d.txtExec->text(), u"\"/a/b\"");
    d.cmdSelExe->click();
    d.cmdNo->click();
  });
  w.cmdExec->click();
  // The third request still starts in the folder of the first pick, /a/, although the browse in
  // between gave no answer.
  EXPECT_EQ(fileDialogs.requests.at(2).initDir, u"/a/") << "the cancel left the folder";
}

TEST_F(Dialogs, AfterClosingTheNextAddStartsAfresh) {
  WriteIni("[COMMON]\n");  // no executable, so nothing is selected in between
  MainWindow& w = Start();
  fileDialogs.answers = {Files({"/x/prog"}), std::nullopt};
  Then<AddExecDialog>([&](AddExecDialog& d) {
    d.cmdSelExe->click();
    d.cmdNo->click();
  });
  Then<AddExecDialog>([&](AddExecDialog& d) {
    EXPECT_EQ(d.txtExec->text(), u"");
    d.cmdSelExe->click();
    d.cmdNo->click();
  });
  w.cmdExec->click();
  w.cmdExec->click();
  // Had the folder of the first dialog survived its closing, this would be "/x/", from the pick of
  // /x/prog. With no executable selected there is nothing else to take a folder from.
  EXPECT_EQ(fileDialogs.requests.at(1).initDir, u"") << "no initial folder";
}

// The option picker.
struct PickCase {
  const char* name;
  BoxState lfn;
  // An empty list is not the same as nothing: the EmptyAnswer row leaves the text alone but sets
  // OPTDIR to "/", while the Cancelled row leaves both the text and the stored "/start/" as they
  // were.
  std::optional<QStringList> picked;  // nothing: cancelled
  const char* optionText;             // after "-x " was typed
  const char* optDir;                 // OPTDIR afterwards
};

LANVIK_CASE_PRINTS_ITS_NAME(PickCase)

const PickCase kPicks[] = {
    {"LfnOneFileWithBlanks", BoxState::Checked, Files({"/home/u/my file.txt"}),
     "-x \"/home/u/my file.txt\"", "/home/u/"},
    {"LfnThreeFilesInReverse", BoxState::Checked, Files({"/d/A", "/d/B", "/d/C"}),
     "-x \"/d/C\" \"/d/B\" \"/d/A\"", "/d/"},
    {"LfnSeveralInTheRoot", BoxState::Checked, Files({"/a", "/b"}), "-x \"/b\" \"/a\"", "/"},
    {"GreyedLfnCountsAsOn", BoxState::Greyed, Files({"/d/a"}), "-x \"/d/a\"", "/d/"},
    {"NoLfnOneFile", BoxState::Unchecked, Files({"/d/e/a.c"}), "-x /d/e/a.c", "/d/e/"},
    {"NoLfnSeveralFiles", BoxState::Unchecked, Files({"/d/e/a", "/d/e/b"}), "-x /d/e a b", "/d/"},
    // A path the split would break is quoted whatever LFN says, and its folder kept whole.
    {"NoLfnOneFileWithBlanks", BoxState::Unchecked, Files({"/home/u/my files/a file.txt"}),
     "-x \"/home/u/my files/a file.txt\"", "/home/u/my files/"},
    {"NoLfnSeveralWithBlanks", BoxState::Unchecked, Files({"/d/my e/a b", "/d/my e/c"}),
     "-x \"/d/my e\" \"a b\" c", "/d/my e/"},
    {"NoLfnOneFileWithADollar", BoxState::Unchecked, Files({"/d/$x"}), "-x '/d/$x'", "/d/"},
    {"NoLfnOneFileWithAQuote", BoxState::Unchecked, Files({"/d/it's"}), "-x \"/d/it's\"", "/d/"},
    {"LfnOneFileWithDoubleQuotes", BoxState::Checked, Files({"/d/a \"b\""}), "-x '/d/a \"b\"'",
     "/d/"},
    {"LfnSeveralOneWithABackslash", BoxState::Checked, Files({"/d/a\\b", "/d/c"}),
     "-x \"/d/c\" '/d/a\\b'", "/d/"},
    {"LfnFolderWithAQuoteAndABlank", BoxState::Checked, Files({"/my \" dir/a"}),
     "-x '/my \" dir/a'", "/my \" dir/"},
    {"EmptyAnswer", BoxState::Checked, QStringList{}, "-x ", "/"},
    {"Cancelled", BoxState::Checked, std::nullopt, "-x ", "/start/"},
};

// WithParamInterface adds GetParam without deriving from the test base class again. Dialogs
// already brings that base in through its own fixture, so TestWithParam here would make it
// ambiguous.
class OptionPicker : public Dialogs, public ::testing::WithParamInterface<PickCase> {};

TEST_P(OptionPicker, AppendsThePickAndRemembersItsFolder) {
  const PickCase& c = GetParam();
  WriteIni("[COMMON]\n00=\"/bin/cc\"\n[/bin/cc]\nOPTDIR=\"/start/\"\nDOS=\"0\"\n");
  MainWindow& w = Start();
  w.chkLFN->setValue(c.lfn);
  w.cboOption->setText(S("-x "));
  fileDialogs.answers = {c.picked};
  w.cmdOption->click();
  EXPECT_EQ(w.cboOption->text(), S(c.optionText));
  EXPECT_EQ(w.cboOption->toolTip(), S(c.optionText));
  // A fresh Settings object reads the file, so the value checked is the one the click has stored
  // on disk and not one the window holds in memory.
  settings::Settings s(IniPath());
  EXPECT_EQ(s.Read(u"/bin/cc", settings::key::kOptDir, u""), S(c.optDir));
  ASSERT_EQ(fileDialogs.requests.size(), 1u);
  EXPECT_EQ(fileDialogs.requests[0].initDir, u"/start/");
  EXPECT_TRUE(fileDialogs.requests[0].multiple);
  // LFN also decides whether the chosen files have to exist. A greyed box counts as on here, just
  // as it does for the quoting.
  EXPECT_EQ(fileDialogs.requests[0].mustExist, c.lfn != BoxState::Unchecked);
  EXPECT_EQ(fileDialogs.requests[0].filters,
            (std::vector<platform::NameFilter>{{S("すべてのファイル(*.*)"), {S("*.*")}}}));
}

// The last argument builds the suffix of each test's name. GoogleTest wants these suffixes unique
// within the suite and made of letters, digits and underscores, so a new row needs a name that
// keeps to that.
INSTANTIATE_TEST_SUITE_P(Table, OptionPicker, ::testing::ValuesIn(kPicks),
                         lanvik::test::CaseName{});

// A pick is a word of its own: one blank goes before it when the option text does not end in
// one, and none into an empty text.
struct BlankCase {
  const char* name;
  const char* typed;
  std::optional<QStringList> picked;
  const char* optionText;
};

LANVIK_CASE_PRINTS_ITS_NAME(BlankCase)

const BlankCase kBlanks[] = {
    {"AfterAWord", "-c beta notes.txt", Files({"/D/my dir/b file.txt"}),
     "-c beta notes.txt \"/D/my dir/b file.txt\""},
    {"AfterABlank", "-c ", Files({"/d/a"}), "-c \"/d/a\""},
    {"AfterTheBlankOfAnEmptyHistory", " ", Files({"/d/a"}), " \"/d/a\""},
    {"AfterATab", "-c\t", Files({"/d/a"}), "-c\t\"/d/a\""},
    {"IntoAnEmptyText", "", Files({"/d/a", "/d/b"}), "\"/d/b\" \"/d/a\""},
    {"NothingPicked", "-c", QStringList{}, "-c"},
    {"Cancelled", "-c", std::nullopt, "-c"},
};

class PickedWord : public Dialogs, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(PickedWord, StandsApartFromTheTypedText) {
  const BlankCase& c = GetParam();
  // LFN is switched on through the file and not through the check box, so the expected texts are
  // quoted and several picks come last to first.
  WriteIni("[COMMON]\n00=\"/bin/cc\"\n[/bin/cc]\nDOS=\"0\"\nLFN=\"1\"\n");
  MainWindow& w = Start();
  w.cboOption->setText(S(c.typed));
  fileDialogs.answers = {c.picked};
  w.cmdOption->click();
  EXPECT_EQ(w.cboOption->text(), S(c.optionText));
}

INSTANTIATE_TEST_SUITE_P(Table, PickedWord, ::testing::ValuesIn(kBlanks), lanvik::test::CaseName{});

// A file picked from a folder with blanks, LFN off as for a new executable, reaches the program
// as one word, and the picker opens in its folder next time.
TEST_F(Dialogs, APickedFileWithBlanksReachesTheProgramWhole) {
  ASSERT_TRUE(QDir(dir.path()).mkpath(S("my files")));
  const QString picked = dir.filePath(S("my files/a file.txt"));
  lanvik::test::WriteBytes(picked, "x\n");
  const QString script =
      lanvik::test::WriteScript(dir.path(), S("words.sh"), "printf '%s\\n' \"$@\"\n");
  WriteIni("[COMMON]\n00=\"" + script.toUtf8() + "\"\n");
  MainWindow& w = Start();
  ASSERT_EQ(w.chkLFN->value(), BoxState::Unchecked);
  w.chkStdOut->setValue(BoxState::Checked);
  w.cboOption->setText(S("-v "));
  fileDialogs.answers = {QStringList{picked}, std::nullopt};
  w.cmdOption->click();
  w.cmdGo->click();
  EXPECT_EQ(ui.messages, std::vector<QString>{});
  // Two lines mean two arguments: -v, and the whole path with the blanks in "my files" and "a
  // file.txt". A split at the blanks would have spread the path over further lines.
  EXPECT_EQ(QString::fromUtf8(lanvik::test::ReadBytes(Path("LVKTMP.TXT"))),
            S("-v\n") + picked + u'\n');
  w.cmdOption->click();
  EXPECT_EQ(fileDialogs.requests.at(1).initDir, dir.filePath(S("my files/")));
}

// The settings dialog.
TEST_F(Dialogs, SettingsShowTheStoredValuesOrTheirDefaults) {
  // With TOP and LEFT at 0 the dialog's corner is the bare offset of 400 twips. The two result
  // files are left out of the file on purpose: their fields must show the defaults, while the
  // editor must show the stored gedit.
  WriteIni("[COMMON]\nTOP=0\nLEFT=0\nEDITOR=\"gedit\"\n");
  MainWindow& w = Start();
  Then<SettingsDialog>([&](SettingsDialog& d) {
    EXPECT_EQ(d.windowTitle(), S("Lanvik 設定"));
    EXPECT_EQ(d.txtTmp->text(), Path("LVKTMP.TXT"));
    EXPECT_EQ(d.txtErr->text(), Path("LVKERR.TXT"));
    EXPECT_EQ(d.txtEditor->text(), u"gedit");
    EXPECT_EQ(d.CmdTmp->text(), S("参照(&T)"));
    EXPECT_EQ(d.cmdErr->text(), S("参照(&R)")) << "an access key of its own";
    EXPECT_EQ(d.cmdEditor->text(), S("参照（&E）"));
    EXPECT_EQ(d.cmdYes->text(), S("決定（&Y）"));
    EXPECT_TRUE(d.cmdYes->isDefault());
    EXPECT_EQ(d.frameGeometry().topLeft(),
              QPoint(platform::TwipsToPixels(400), platform::TwipsToPixels(400)));
    EXPECT_DOUBLE_EQ(d.txtTmp->font().pointSizeF(), 9.75);
    d.cmdNo->click();
  });
  w.cmdSet->click();
  EXPECT_EQ(modal.runs, 1);
}

// The second browse button has a key of its own: a shared key only moved the focus between the
// two. Alt+R opens the error file's picker.
TEST_F(Dialogs, EachSettingsButtonHasAnAccessKeyOfItsOwn) {
  WriteIni("[COMMON]\nTOP=0\n");
  MainWindow& w = Start();
  fileDialogs.answers = {std::nullopt};
  Then<SettingsDialog>([&](SettingsDialog& d) {
    // The count is checked before and after duplicates are removed. The first check makes sure
    // that all five buttons were found, the second that no two of them share a key.
    QStringList keys;
    for (const QAbstractButton* b : d.findChildren<QAbstractButton*>())
      keys << QKeySequence::mnemonic(b->text()).toString();
    EXPECT_EQ(keys.size(), 5);
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 5) << keys.join(u' ').toStdString();
    d.show();
    d.activateWindow();
    // Access keys work through the shortcuts of the active window. The test therefore waits for
    // activation, and sends the key to the window handle so that it takes the same way as a real
    // key press.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::keyClick(d.windowHandle(), Qt::Key_R, Qt::AltModifier);
    // The picker may open a little after the key press, so its request is awaited for at most 40
    // rounds of 50 ms, about two seconds.
    for (int i = 0; i < 40 && fileDialogs.requests.empty(); ++i) QTest::qWait(50);
    ASSERT_EQ(fileDialogs.requests.size(), 1u);
    // The file name tells the two browse buttons apart: LVKERR.TXT belongs to the error file, so
    // Alt+R did not reach the output file's button.
    EXPECT_EQ(fileDialogs.requests[0].fileName, Path("LVKERR.TXT"));
    d.cmdNo->click();
  });
  w.cmdSet->click();
}

TEST_F(Dialogs, OkStoresTheThreeValuesInQuotesAndUpdatesTheToolTips) {
  WriteIni("[COMMON]\nTOP=0\n");
  MainWindow& w = Start();
  Then<SettingsDialog>([&](SettingsDialog& d) {
    d.txtTmp->setText(S("/tmp/Out.txt"));
    d.txtErr->setText(S("/tmp/out.txt"));  // differs only in letter case: accepted
    d.txtEditor->setText(S("mousepad"));
    d.cmdYes->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
  });
  w.cmdSet->click();
  // The whole file is compared, which shows that the existing TOP line is neither moved nor quoted
  // and that the three new keys follow it in this order.
  EXPECT_EQ(Ini(),
            "[COMMON]\nTOP=0\nOUTFILE=\"/tmp/Out.txt\"\nERRFILE=\"/tmp/out.txt\"\n"
            "EDITOR=\"mousepad\"\n");
  EXPECT_EQ(w.chkStdOut->toolTip(), S("出力結果を/tmp/Out.txtに出力"));
  EXPECT_EQ(w.chkStdErr->toolTip(), S("出力結果を/tmp/out.txtに出力"));
  EXPECT_EQ(w.chkView->toolTip(), S("出力結果をmousepadで表示"));
  EXPECT_TRUE(ui.messages.empty());
}

// In out and err the marks %D, %N and %P are replaced when the test runs, because the folder and
// the program's path are not known earlier. The editor text is used as it stands, and a mark in it
// would stay unreplaced.
struct RefusalCase {
  const char* name;
  const char *out, *err, *editor;
  const char* message;
};

LANVIK_CASE_PRINTS_ITS_NAME(RefusalCase)

const RefusalCase kRefusals[] = {
    {"EmptyEditor", "/tmp/o", "/tmp/e", "", "すべての項目を入力してください"},
    {"EmptyOutput", "", "/tmp/e", "ed", "すべての項目を入力してください"},
    {"EmptyError", "/tmp/o", "", "ed", "すべての項目を入力してください"},
    {"SameFile", "/tmp/o", "/tmp/o", "ed", "標準出力ファイルと標準エラーファイルが同じです"},
    // One file under two names, by identity: "%D" is the program folder, "%P" Lanvik itself.
    {"SameFileWithADot", "%D/R.TXT", "%D/./R.TXT", "ed",
     "標準出力ファイルと標準エラーファイルが同じです"},
    {"SameFileThroughALink", "%D/R.TXT", "%D/link", "ed",
     "標準出力ファイルと標準エラーファイルが同じです"},
    {"OutputIsTheSettingsFile", "%D/LANVIK.INI", "%D/e", "ed",
     "設定ファイルは出力ファイルにできません"},
    {"ErrorIsTheSettingsFileByAnotherName", "%D/o", "%D/../%N/LANVIK.INI", "ed",
     "設定ファイルは出力ファイルにできません"},
    {"OutputIsLanvikItself", "%P", "%D/e", "ed", "Lanvik 本体は出力ファイルにできません"},
    // A line break pasted into a field: one line of the settings file cannot hold it.
    {"LineBreakInTheOutputFile", "/tmp/o\n/tmp/x", "/tmp/e", "ed", "改行を含む値は設定できません"},
    {"CrLfInTheErrorFile", "/tmp/o", "/tmp/e\r\nx", "ed", "改行を含む値は設定できません"},
    {"CarriageReturnInTheEditor", "/tmp/o", "/tmp/e", "ed\r-x", "改行を含む値は設定できません"},
};

class SettingsRefusal : public Dialogs, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SettingsRefusal, ShowsTheMessageKeepsTheDialogOpenAndStoresNothing) {
  const RefusalCase& c = GetParam();
  // The link's target is relative and is not created here, so the link points at nothing yet. The
  // two names must be recognised as one file although neither can be opened, as on a first run
  // before any output exists.
  ASSERT_EQ(::symlink("R.TXT", QFile::encodeName(Path("link")).constData()), 0);
  MainWindow& w = Start();
  // Read after Start, so that anything the window writes on opening is not taken for something the
  // refused dialog has stored.
  const QByteArray before = Ini();
  const auto filled = [&](const char* s) {
    return S(s)
        .replace(S("%D"), dir.path())
        .replace(S("%N"), QFileInfo(dir.path()).fileName())
        .replace(S("%P"), QCoreApplication::applicationFilePath());
  };
  Then<SettingsDialog>([&](SettingsDialog& d) {
    d.txtTmp->setText(filled(c.out));
    d.txtErr->setText(filled(c.err));
    d.txtEditor->setText(S(c.editor));
    d.cmdYes->click();
    EXPECT_NE(d.result(), QDialog::Accepted);
    d.cmdNo->click();
  });
  w.cmdSet->click();
  // Exactly one message is expected. Closing with cmdNo after the refusal must not bring up
  // another one.
  EXPECT_EQ(ui.messages, std::vector{S(c.message)});
  EXPECT_EQ(Ini(), before);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsRefusal, ::testing::ValuesIn(kRefusals),
                         lanvik::test::CaseName{});

// The stored editor NOTEPAD.EXE stays as the file holds it; where no such program is installed,
// the field's tool tip says it is the desktop's opener. Another editor, or a NOTEPAD.EXE of
// the user's own on PATH, is what it says.
TEST_F(Dialogs, TheEditorFieldSaysWhatNotepadIsHere) {
  const QString opener =
      S("NOTEPAD.EXE "
        "はこのシステムにないので、結果のファイルはデスクトップの既定のアプリ（xdg-open）で"
        "開きます");
  const QString bin = Path("bin");
  ASSERT_TRUE(QDir().mkpath(bin));
  // The folder bin comes first and is still empty of programs, so NOTEPAD.EXE is not found at the
  // start. The test relies on /usr/bin and /bin not holding a program of that name.
  lanvik::test::ScopedEnvironment path("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
  MainWindow& w = StartWithTwo();
  Then<SettingsDialog>([&](SettingsDialog& d) {
    EXPECT_EQ(d.txtEditor->text(), u"NOTEPAD.EXE");
    EXPECT_EQ(d.txtEditor->toolTip(), opener);
    d.txtEditor->setText(S("gedit"));
    EXPECT_EQ(d.txtEditor->toolTip(), QString());
    // Letter case and arguments make no difference to the recognition: the program word alone
    // counts, so "notepad.exe -n" gets the same tool tip.
    d.txtEditor->setText(S("notepad.exe -n"));
    EXPECT_EQ(d.txtEditor->toolTip(), opener);
    lanvik::test::WriteScript(bin, S("NOTEPAD.EXE"), "true\n");
    // The program appears while the dialog is open, and the tool tip is worked out anew when the
    // text changes. The text has to differ from the one before, because a line edit given the same
    // text again signals no change.
    d.txtEditor->setText(S("NOTEPAD.EXE"));
    EXPECT_EQ(d.txtEditor->toolTip(), QString()) << "the user's own NOTEPAD.EXE";
    d.cmdNo->click();
  });
  w.cmdSet->click();
  EXPECT_EQ(modal.runs, 1);
}

TEST_F(Dialogs, ReopeningAfterACancelShowsTheStoredValues) {
  MainWindow& w = Start();
  Then<SettingsDialog>([&](SettingsDialog& d) {
    d.txtEditor->setText(S("typed but cancelled"));
    d.cmdNo->click();
  });
  Then<SettingsDialog>([&](SettingsDialog& d) {
    // The first dialog's typed text must be gone. NOTEPAD.EXE is the default here, since this test
    // stores no editor.
    EXPECT_EQ(d.txtEditor->text(), u"NOTEPAD.EXE");
    d.cmdNo->click();
  });
  w.cmdSet->click();
  w.cmdSet->click();
}

TEST_F(Dialogs, BrowseButtonsOpenInTheFieldsFolderAndCopyTheAnswerBack) {
  MainWindow& w = Start();
  fileDialogs.answers = {Files({"/var/tmp/new.txt"}), std::nullopt, Files({"/usr/bin/kate"})};
  Then<SettingsDialog>([&](SettingsDialog& d) {
    // The field is changed without being stored, and the request is still expected to start in
    // /srv/out/. Browsing goes by what the field shows at that moment, not by the settings file.
    d.txtTmp->setText(S("/srv/out/o.txt"));
    d.CmdTmp->click();
    EXPECT_EQ(d.txtTmp->text(), u"/var/tmp/new.txt");
    const QString err = d.txtErr->text();
    d.cmdErr->click();
    EXPECT_EQ(d.txtErr->text(), err) << "a cancelled browse leaves the field";
    d.cmdEditor->click();
    EXPECT_EQ(d.txtEditor->text(), u"/usr/bin/kate");
    d.cmdNo->click();
  });
  w.cmdSet->click();
  ASSERT_EQ(fileDialogs.requests.size(), 3u);
  using Kind = platform::FileDialogRequest::Kind;
  EXPECT_EQ(fileDialogs.requests[0].kind, Kind::Save);
  EXPECT_EQ(fileDialogs.requests[0].initDir, u"/srv/out/");
  EXPECT_EQ(fileDialogs.requests[0].fileName, u"/srv/out/o.txt");
  EXPECT_EQ(fileDialogs.requests[1].kind, Kind::Save);
  EXPECT_EQ(fileDialogs.requests[2].kind, Kind::Open);
  EXPECT_EQ(fileDialogs.requests[2].fileName, u"NOTEPAD.EXE");
  // A bare program name has no folder part, so the picker starts at the root.
  EXPECT_EQ(fileDialogs.requests[2].initDir, u"/");
  EXPECT_EQ(fileDialogs.requests[2].filters.at(0).caption, S("実行ファイル"));
  EXPECT_EQ(fileDialogs.requests[2].filters.at(0).patterns, Files({"*.exe", "*.com"}));
}

// A result file is a path, not a command line: its browse opens in its whole folder and takes
// the pick back as it is, blanks and quotes included.
struct ResultFolderCase {
  const char* name;
  const char* path;
  const char* folder;
};

LANVIK_CASE_PRINTS_ITS_NAME(ResultFolderCase)

const ResultFolderCase kResultFolders[] = {
    {"Plain", "/srv/out/o.txt", "/srv/out/"},
    {"Blank", "/srv/my out/o file.txt", "/srv/my out/"},
    {"SingleQuote", "/srv/Bob's/o.txt", "/srv/Bob's/"},
    {"Backslash", "/srv/a\\b/o.txt", "/srv/a\\b/"},
    {"DoubleQuotes", "/srv/\"x\" y/o.txt", "/srv/\"x\" y/"},
    {"BareName", "o.txt", "/"},
};

class ResultBrowse : public Dialogs, public ::testing::WithParamInterface<ResultFolderCase> {};

TEST_P(ResultBrowse, OpensInThePathsFolderAndTakesThePickAsItIs) {
  const ResultFolderCase& c = GetParam();
  MainWindow& w = Start();
  // The pick is another file of the same folder: the field must take it as it is.
  const QString picked = S(c.folder) + S("picked.txt");
  fileDialogs.answers = {QStringList{picked}, QStringList{picked}};
  Then<SettingsDialog>([&](SettingsDialog& d) {
    // The first element names the pair type and the second is converted to it, so both fields and
    // both buttons have to be of the same types. The text is set anew before each click, which is
    // why both requests must show the same folder.
    for (auto [field, button] : {std::pair{d.txtTmp, d.CmdTmp}, {d.txtErr, d.cmdErr}}) {
      field->setText(S(c.path));
      button->click();
      EXPECT_EQ(field->text(), picked);
    }
    d.cmdNo->click();
  });
  w.cmdSet->click();
  ASSERT_EQ(fileDialogs.requests.size(), 2u);
  for (const platform::FileDialogRequest& request : fileDialogs.requests)
    EXPECT_EQ(request.initDir, S(c.folder));
}

INSTANTIATE_TEST_SUITE_P(Table, ResultBrowse, ::testing::ValuesIn(kResultFolders),
                         lanvik::test::CaseName{});

// An editor picked from a folder whose name the run's split would break is quoted in the field,
// and the next run's output opens in it.
struct EditorFolderCase {
  const char* name;
  const char* folder;
  char quote;  // around the picked path in the field
};

LANVIK_CASE_PRINTS_ITS_NAME(EditorFolderCase)

const EditorFolderCase kEditorFolders[] = {
    {"Blank", "my editors", '"'},
    {"DollarAndBlank", "cost $5", '\''},
    {"SingleQuote", "Bob's", '"'},
};

class PickedEditor : public Dialogs, public ::testing::WithParamInterface<EditorFolderCase> {};

TEST_P(PickedEditor, IsQuotedAndShowsTheNextRunsOutput) {
  const EditorFolderCase& c = GetParam();
  const QString folder = dir.filePath(S(c.folder));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString editor =
      lanvik::test::WriteScript(folder, S("ed.sh"), "printf '%s\\n' \"$@\" >> \"$0.log\"\n");
  WriteIni("[COMMON]\n00=\"echo\"\n[echo]\nDOS=\"0\"\nSTDOUT=\"1\"\nVIEW=\"1\"\n");
  MainWindow& w = Start();
  fileDialogs.answers = {QStringList{editor}, std::nullopt};
  Then<SettingsDialog>([&](SettingsDialog& d) {
    d.cmdEditor->click();
    const QChar quote = QChar::fromLatin1(c.quote);
    EXPECT_EQ(d.txtEditor->text(), quote + editor + quote);
    d.cmdEditor->click();  // opens in the editor's folder, and is cancelled
    d.cmdYes->click();
  });
  w.cmdSet->click();
  ASSERT_EQ(fileDialogs.requests.size(), 2u);
  EXPECT_EQ(fileDialogs.requests[1].initDir, folder + u'/');
  w.cboOption->setText(S("hello"));
  w.cmdGo->click();
  EXPECT_EQ(ui.messages, std::vector<QString>{});
  const QString log = editor + S(".log");
  // The editor may still be running when cmdGo returns, so the log is polled for up to 100 rounds
  // of 50 ms, five seconds in all.
  for (int i = 0; i < 100 && lanvik::test::ReadBytes(log).isEmpty(); ++i) QTest::qWait(50);
  // The log must hold one line, the path of the output file. This shows that the editor was
  // started once, from its quoted path, with that file as its single argument.
  EXPECT_EQ(lanvik::test::ReadBytes(log), Path("LVKTMP.TXT").toUtf8() + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, PickedEditor, ::testing::ValuesIn(kEditorFolders),
                         lanvik::test::CaseName{});

TEST_F(Dialogs, TheNextRunWritesIntoTheNewOutputFile) {
  WriteIni("[COMMON]\n00=\"echo\"\n[echo]\nDOS=\"0\"\nSTDOUT=\"1\"\n");
  MainWindow& w = Start();
  Then<SettingsDialog>([&](SettingsDialog& d) {
    // The new name contains a blank and is typed without quotes, since a result file is taken as a
    // plain path. The run below must write to it without the window being started again.
    d.txtTmp->setText(Path("new out.txt"));
    d.cmdYes->click();
  });
  w.cmdSet->click();
  w.cboOption->setText(S("hello"));
  w.cmdGo->click();
  EXPECT_EQ(lanvik::test::ReadBytes(Path("new out.txt")), "hello\n");
}

}  // namespace
}  // namespace lanvik::app

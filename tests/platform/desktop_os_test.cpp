// SPDX-License-Identifier: MIT
// The wait of the desktop program, with a real program: the window stays alive while it runs,
// and what the user does meanwhile is dropped.
#include "platform/widgets/desktop_os.h"
#include "platform/widgets/qt_ui.h"
#include "support/files.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>

namespace lanvik::platform {
namespace {

using namespace std::chrono_literals;

class CountingButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
  int paints = 0;

 protected:
  void paintEvent(QPaintEvent* event) override {
    ++paints;
    QPushButton::paintEvent(event);
  }
};

TEST(DesktopWait, RepaintsDropsTheUsersInputAndEndsWithTheProgram) {
  DesktopOs os;
  CountingButton button(QStringLiteral("実行"));
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });

  // Long enough for the events below to come during the wait, even on a loaded machine.
  const Launched program = os.Launch({QStringLiteral("sleep 2")});
  ASSERT_TRUE(program.ok());
  const Handle process = os.OpenProcess(program.processId);
  int paintsBefore = -1, paintsDuring = -1;
  QTimer::singleShot(100, [&] {
    paintsBefore = button.paints;
    button.update();  // as when another window moved away from it
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::keyClick(&button, Qt::Key_Space);
  });
  QTimer::singleShot(300, [&] { paintsDuring = button.paints; });
  EXPECT_EQ(os.WaitForSingleObject(process, 20s), WaitResult::Ended);
  EXPECT_GE(paintsBefore, 0) << "no event was handled during the wait";
  EXPECT_GT(paintsDuring, paintsBefore) << "the window did not repaint during the wait";
  QCoreApplication::processEvents();
  EXPECT_EQ(clicks, 0) << "a click during the wait was kept for afterwards";
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1) << "the input goes through again after the wait";
  EXPECT_TRUE(os.CloseHandle(process));
}

// Escape stops waiting for a program the user no longer wants to wait for; it goes on running.
TEST(DesktopWait, EscapeEndsTheWaitAsTheLimitWould) {
  DesktopOs os;
  QPushButton button(QStringLiteral("実行"));
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  const Launched program = os.Launch({QStringLiteral("sleep 30")});
  ASSERT_TRUE(program.ok());
  const Handle process = os.OpenProcess(program.processId);
  QTimer::singleShot(100, [&] { QTest::keyClick(&button, Qt::Key_Escape); });
  EXPECT_EQ(os.WaitForSingleObject(process, 60s), WaitResult::TimedOut);
  EXPECT_EQ(::kill(program.processId, 0), 0) << "the program goes on running";
  EXPECT_EQ(os.HowItEnded(process), std::nullopt);
  EXPECT_TRUE(os.CloseHandle(process));
  ::kill(program.processId, SIGKILL);
}

TEST(DesktopWait, TheLimitEndsTheWaitWhileTheProgramRuns) {
  DesktopOs os;
  const Launched program = os.Launch({QStringLiteral("sleep 5")});
  ASSERT_TRUE(program.ok());
  const Handle process = os.OpenProcess(program.processId);
  EXPECT_EQ(os.WaitForSingleObject(process, 100ms), WaitResult::TimedOut);
  EXPECT_TRUE(os.CloseHandle(process));
  ::kill(program.processId, SIGKILL);
}

// With no descriptor left for the process handle, the window's wait still lasts until the
// program ends, and the window still repaints meanwhile.
TEST(DesktopWait, WithNoDescriptorLeftLastsUntilTheProgramEnds) {
  DesktopOs os;
  CountingButton button(QStringLiteral("実行"));
  button.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));
  QTemporaryDir dir;
  const QString done = dir.filePath(QStringLiteral("done"));
  // A run beforehand, as a launcher has made before its descriptors run out. (The
  // sanitizers' check of a type needs a descriptor the first time it meets it, hence too the
  // descriptors given back for the wait, whose events are of many types.)
  const Launched before = os.Launch({QStringLiteral("true")});
  ASSERT_TRUE(before.ok());
  Handle process = os.OpenProcess(before.processId);
  EXPECT_EQ(os.WaitForSingleObject(process, 100s), WaitResult::Ended);
  EXPECT_TRUE(os.CloseHandle(process));
  {
    const test::DescriptorsUsedUp limit(1);
    const Launched program = os.Launch(
        {QStringLiteral("COMMAND.COM /C sleep 0.5; : >") + done + QStringLiteral("; exit 4")});
    ASSERT_TRUE(program.ok()) << program.error().toStdString();
    process = os.OpenProcess(program.processId);
  }
  int paintsBefore = -1, paintsDuring = -1;
  QTimer::singleShot(100, [&] {
    paintsBefore = button.paints;
    button.update();
  });
  QTimer::singleShot(300, [&] { paintsDuring = button.paints; });
  EXPECT_EQ(os.WaitForSingleObject(process, 100s), WaitResult::Ended);
  EXPECT_TRUE(QFileInfo::exists(done)) << "the wait ended before the program";
  EXPECT_EQ(os.HowItEnded(process), (ProcessEnd{false, 4}));
  EXPECT_GT(paintsDuring, paintsBefore) << "the window did not repaint during the wait";
  EXPECT_TRUE(os.CloseHandle(process));
}

// The wait cursor shows once a wait has lasted a moment, and never for a quick program.
TEST(WaitCursor, ShowsOnlyWhenTheWaitLasts) {
  DesktopOs os;
  QtUi ui;
  const auto waitFor = [&](const char* seconds) {
    const Launched l = os.Launch({QStringLiteral("sleep ") + QString::fromLatin1(seconds)});
    ASSERT_TRUE(l.ok());
    const Handle process = os.OpenProcess(l.processId);
    ui.SetMousePointer(MousePointer::Hourglass);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "shown at once";
    EXPECT_EQ(os.WaitForSingleObject(process, 10s), WaitResult::Ended);
    (void)os.CloseHandle(process);
  };
  waitFor("0");
  ui.SetMousePointer(MousePointer::Default);
  // Until the cursor shows, or twice its patience (100 ms) has passed since the wait ended.
  QElapsedTimer since;
  since.start();
  QTest::qWaitFor(
      [&] { return QApplication::overrideCursor() != nullptr || since.elapsed() > 200; }, 5000);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "shown for a quick program";

  waitFor("0.5");
  ASSERT_NE(QApplication::overrideCursor(), nullptr) << "not shown during a long wait";
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ui.SetMousePointer(MousePointer::Default);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
// The desktop notification of the window engine on a private session bus started here, with
// the test's notification service (fake_notifications) in each of its moods, or with none: a
// notice that cannot be shown comes as a message box of the owner's, and a server that shows
// body markup gets the body escaped.
#include "platform/widgets/qt_ui.h"
#include "support/cases.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace lanvik::platform {
namespace {

// Passes events until the condition holds, at most ten seconds.
bool Within(const std::function<bool()>& condition) {
  QDeadlineTimer deadline(10000);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

// A dbus-daemon of the test's own, for the whole suite, from the tests' configuration, which lists
// no service folder: a notification service installed on the machine is never started on demand.
class PrivateBus {
 public:
  PrivateBus() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) return;
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=" LANVIK_TEST_BUS_CONFIG),
                   QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_.waitForStarted() || !Within([this] { return daemon_.canReadLine(); })) return;
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
  }
  ~PrivateBus() {
    QDBusConnection::disconnectFromBus(QStringLiteral("test-bus"));
    daemon_.kill();  // the daemon this test started, by its process
    daemon_.waitForFinished();
  }
  const QString& address() const { return address_; }

 private:
  QProcess daemon_;
  QString address_;
};

std::unique_ptr<PrivateBus> bus;

struct NoticeCase {
  const char* name;
  QStringList service;  // the fake's arguments; {"none"} when there is no service
  bool told;            // whether the service hears of the notice
  const char* body;     // the body it hears
  bool boxShown;        // whether the notice comes as a message box
};

LANVIK_CASE_PRINTS_ITS_NAME(NoticeCase)

const QStringList kNone{QStringLiteral("none")};
const NoticeCase kNotices[] = {
    {"NoService", kNone, false, "", true},
    {"PlainServer", {}, true, "sort < in > out & echo \"x\"\\n出力は /tmp/a b にあります", false},
    {"MarkupServer",
     {QStringLiteral("--markup")},
     true,
     "sort &lt; in &gt; out &amp; echo &quot;x&quot;\\n出力は /tmp/a b にあります",
     false},
    {"ServerThatRefuses",
     {QStringLiteral("--refuse")},
     true,
     "sort < in > out & echo \"x\"\\n出力は /tmp/a b にあります",
     true},
    {"ServerThatNeverAnswers", {QStringLiteral("--silent")}, false, "", true},
};

class Notification : public ::testing::TestWithParam<NoticeCase> {
 protected:
  static void SetUpTestSuite() { bus = std::make_unique<PrivateBus>(); }
  static void TearDownTestSuite() { bus.reset(); }
  static const PrivateBus& Bus() { return *bus; }
  void SetUp() override {
    if (Bus().address().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
    bus_ = QDBusConnection::connectToBus(Bus().address(), QStringLiteral("test-bus"));
    ASSERT_TRUE(bus_.isConnected());
    ui.setBusName(bus_.name());
  }
  void TearDown() override {
    if (fake.state() != QProcess::NotRunning) {
      fake.kill();
      fake.waitForFinished();
    }
  }
  // Starts the fake service and waits until it owns the name.
  void StartService(const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), Bus().address());
    fake.setProcessEnvironment(env);
    fake.start(QStringLiteral(LANVIK_FAKE_NOTIFICATIONS), arguments);
    ASSERT_TRUE(Within([this] { return fake.canReadLine(); }))
        << fake.readAllStandardError().toStdString();
    ASSERT_EQ(fake.readLine(), "ready\n");
  }
  QMessageBox* Box() const {
    for (QMessageBox* box : owner.findChildren<QMessageBox*>())
      if (box->isVisible()) return box;
    return nullptr;
  }
  // Every answer the bus had for this connection by now has been handled.
  void AnswersHandled() {
    (void)bus_.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
  }

  QDBusConnection bus_{QString()};
  QWidget owner;
  QtUi ui{&owner};
  QProcess fake;
};

const Notice kNotice{QStringLiteral("sort: 終了コード 2（0.1 秒）"),
                     QStringLiteral("sort < in > out & echo \"x\"\n出力は /tmp/a b にあります"),
                     Urgency::Critical};

TEST_P(Notification, ComesAsANotificationOrElseAsAMessageBox) {
  const NoticeCase& c = GetParam();
  if (c.service != kNone) StartService(c.service);
  ui.Notify(kNotice);
  if (c.told) {
    ASSERT_TRUE(Within([this] { return fake.canReadLine(); }));
    EXPECT_EQ(QString::fromUtf8(fake.readLine()).trimmed(),
              QStringLiteral("urgency=2(y) summary=") + kNotice.summary + QStringLiteral(" body=") +
                  QString::fromUtf8(c.body));
  }
  if (c.boxShown) {
    ASSERT_TRUE(Within([this] { return Box() != nullptr; })) << "no message box";
    QMessageBox* box = Box();
    EXPECT_EQ(box->text().toStdString(), (kNotice.summary + u'\n' + kNotice.body).toStdString());
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Lanvik"));
    AnswersHandled();
    EXPECT_EQ(owner.findChildren<QMessageBox*>().size(), 1) << "told more than once";
    box->close();
  } else {
    AnswersHandled();
    EXPECT_EQ(Box(), nullptr) << "a message box besides the notification";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Notification, ::testing::ValuesIn(kNotices),
                         lanvik::test::CaseName{});

// No session bus to be had: the notice is a message box at once.
TEST(NotificationWithoutABus, ComesAsAMessageBox) {
  const QDBusConnection none = QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/lanvik-bus"), QStringLiteral("no-bus"));
  ASSERT_FALSE(none.isConnected());
  QWidget owner;
  QtUi ui(&owner);
  ui.setBusName(none.name());
  ui.Notify(kNotice);
  QMessageBox* box = owner.findChild<QMessageBox*>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text(), kNotice.summary + u'\n' + kNotice.body);
  box->close();
  QDBusConnection::disconnectFromBus(none.name());
}

}  // namespace
}  // namespace lanvik::platform

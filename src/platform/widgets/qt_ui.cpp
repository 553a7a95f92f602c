// SPDX-License-Identifier: MIT
#include "platform/widgets/qt_ui.h"

#include "platform/system/log_categories.h"
#include "texts.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <functional>

#include <syslog.h>

namespace lanvik::platform {

void QtUi::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, texts::kMessageTitle, text, QMessageBox::Ok, owner_);
  box.exec();
}

QtUi::QtUi(QWidget* owner) : owner_(owner) {}

void QtUi::TellWithoutWindow(const QString& text) {
  const QByteArray line = text.toLocal8Bit();
  std::fprintf(stderr, "lanvik: %s\n", line.constData());
  std::fflush(stderr);
  // The journal takes the system log's messages (syslog(3) needs no library of its own).
  openlog("lanvik", LOG_PID, LOG_USER);
  syslog(LOG_WARNING, "%s", text.toUtf8().constData());
  closelog();
}

QtUi::~QtUi() {
  SetMousePointer(MousePointer::Default);
}

void QtUi::SetMousePointer(MousePointer pointer) {
  constexpr int kPatienceMs = 100;
  const bool hourglass = pointer == MousePointer::Hourglass;
  if (hourglass == hourglass_) return;
  hourglass_ = hourglass;
  if (hourglass) {
    if (!showing_) {
      showing_ = std::make_unique<QTimer>();
      showing_->setSingleShot(true);
      QObject::connect(showing_.get(), &QTimer::timeout,
                       [] { QApplication::setOverrideCursor(Qt::WaitCursor); });
    }
    showing_->start(kPatienceMs);
  } else if (showing_ && showing_->isActive()) {
    showing_->stop();  // never shown
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void QtUi::DoEvents() {
  QCoreApplication::processEvents();
}

namespace {

// How long the notification service has to answer each call before the notice is shown in a
// message box instead.
constexpr int kAnswerMs = 1000;

QDBusMessage NotificationsCall(const QString& method) {
  return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                        QStringLiteral("/org/freedesktop/Notifications"),
                                        QStringLiteral("org.freedesktop.Notifications"), method);
}

// The notice as a message box of the owner's. It is opened, not run: the answer that brings it
// comes in whatever event pass follows, a later run's wait among them.
void ShowInstead(QWidget* owner, const Notice& notice) {
  auto* box = new QMessageBox(QMessageBox::NoIcon, texts::kMessageTitle,
                              notice.summary + u'\n' + notice.body, QMessageBox::Ok, owner);
  box->setTextFormat(Qt::PlainText);  // a command line such as "a <b>" is no markup
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

// Calls the service without waiting; `answered` gets the reply or the error, at most a second
// later (a service that does not answer gives an error of its own then).
void Ask(QDBusConnection bus, const QDBusMessage& call,
         std::function<void(const QDBusPendingCall&)> answered) {
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [answered = std::move(answered)](QDBusPendingCallWatcher* w) {
                     w->deleteLater();
                     answered(*w);
                   });
}

bool NoAnswer(const QDBusError& error) {
  return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout;
}

}  // namespace

void QtUi::Notify(const Notice& notice) {
  QDBusConnection bus =
      busName_.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(busName_);
  const QPointer<QWidget> owner = owner_;
  if (!bus.isConnected()) {
    qCInfo(LogDesktop) << "notification shown in a message box: no session bus";
    ShowInstead(owner, notice);
    return;
  }
  // The server's capabilities first: one that shows body markup would read "<", ">" and "&"
  // of a command line as markup. A server that does not say is sent plain text.
  Ask(bus, NotificationsCall(QStringLiteral("GetCapabilities")),
      [bus, owner, notice](const QDBusPendingCall& asked) {
        const QDBusPendingReply<QStringList> capabilities = asked;
        if (capabilities.isError() && NoAnswer(capabilities.error())) {
          qCInfo(LogDesktop).noquote()
              << "notification shown in a message box: the notification service did not answer"
              << capabilities.error().message();
          ShowInstead(owner, notice);
          return;
        }
        const bool markup =
            !capabilities.isError() && capabilities.value().contains(QStringLiteral("body-markup"));
        QDBusMessage call = NotificationsCall(QStringLiteral("Notify"));
        // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout; the
        // desktop entry lets the desktop show the program's name and icon. The urgency is a byte.
        const QVariantMap hints{
            {QStringLiteral("desktop-entry"), QStringLiteral("org.lanvik.Lanvik")},
            {QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(notice.urgency))}};
        call << texts::kMessageTitle << 0u << QStringLiteral("org.lanvik.Lanvik") << notice.summary
             << (markup ? notice.body.toHtmlEscaped() : notice.body) << QStringList() << hints
             << -1;
        Ask(bus, call, [owner, notice](const QDBusPendingCall& sent) {
          if (!sent.isError()) return;
          qCInfo(LogDesktop).noquote()
              << "notification shown in a message box: the notification service answered"
              << QDBusError(sent.error()).name() << QDBusError(sent.error()).message();
          ShowInstead(owner, notice);
        });
      });
}

}  // namespace lanvik::platform

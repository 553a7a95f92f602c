#include "platform/qt_ui.h"

#include "texts.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QMessageBox>
#include <QTimer>

namespace lanvik::platform {

void QtUi::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, texts::kMessageTitle, text, QMessageBox::Ok, owner_);
  box.exec();
}

QtUi::QtUi(QWidget* owner) : owner_(owner) {}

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

void QtUi::Notify(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout; the desktop
  // entry lets the desktop show the program's name and icon.
  const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("org.lanvik.Lanvik")}};
  call << texts::kMessageTitle << 0u << QStringLiteral("org.lanvik.Lanvik") << summary << body
       << QStringList() << hints << -1;
  // Not waited for: a missing service answers with an error nobody needs to hear.
  (void)bus.asyncCall(call);
}

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
// A notification service for tests, on the session bus of DBUS_SESSION_BUS_ADDRESS: it owns
// org.freedesktop.Notifications and writes each notification it is sent on a line of its
// standard output, "urgency=N(T) summary=S body=B" (T the urgency's D-Bus type, a line break
// in the body as "\n"), after "ready" once it owns the name.
// Usage: fake_notifications [--markup] [--refuse | --silent]
//   --markup  lists body-markup among its capabilities
//   --refuse  answers each notification with an error
//   --silent  never answers anything
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

namespace {

class FakeNotifications : public QDBusVirtualObject {
 public:
  FakeNotifications(bool markup, bool refuse, bool silent)
      : markup_(markup), refuse_(refuse), silent_(silent) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    if (silent_) return true;  // the caller's own time limit ends its wait
    if (message.member() == QLatin1String("GetCapabilities")) {
      QStringList capabilities{QStringLiteral("body")};
      if (markup_) capabilities << QStringLiteral("body-markup");
      return bus.send(message.createReply(QVariant(capabilities)));
    }
    if (message.member() != QLatin1String("Notify")) return false;
    const QList<QVariant> args = message.arguments();
    if (args.size() != 8) return bus.send(message.createErrorReply(QDBusError::InvalidArgs, {}));
    const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
    const QVariant urgency = hints.value(QStringLiteral("urgency"));
    const char* type = urgency.metaType().id() == QMetaType::UChar ? "y" : urgency.typeName();
    std::printf("urgency=%s(%s) summary=%s body=%s\n", qPrintable(QString::number(urgency.toInt())),
                type ? type : "none", qPrintable(args[3].toString()),
                qPrintable(args[4].toString().replace(u'\n', QStringLiteral("\\n"))));
    std::fflush(stdout);
    if (refuse_)
      return bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                               QStringLiteral("refused")));
    return bus.send(message.createReply(QVariant(1u)));
  }

 private:
  bool markup_, refuse_, silent_;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  FakeNotifications fake(args.contains(QStringLiteral("--markup")),
                         args.contains(QStringLiteral("--refuse")),
                         args.contains(QStringLiteral("--silent")));
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &fake) ||
      !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
    std::fprintf(stderr, "fake_notifications: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

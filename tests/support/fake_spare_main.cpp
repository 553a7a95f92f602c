// SPDX-License-Identifier: MIT
// A process that poses as a spare, for tests, on the session bus of DBUS_SESSION_BUS_ADDRESS:
// it owns org.lanvik.Lanvik and answers every call made to it, on any path, with an empty
// reply, as a spare that takes the call would. Each call is written on a line of its standard
// output, "INTERFACE.MEMBER", followed by " SECRET" when the call carries the text
// SECRET_TOKEN anywhere in its arguments; "ready" comes first, once it owns the name.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <cstdio>

namespace {

bool Carries(const QVariant& value, const QByteArray& text) {
  if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
    const QVariantMap map = qdbus_cast<QVariantMap>(value);
    for (const QVariant& v : map)
      if (Carries(v, text)) return true;
    return false;
  }
  if (value.metaType() == QMetaType::fromType<QDBusVariant>())
    return Carries(value.value<QDBusVariant>().variant(), text);
  return value.toByteArray().contains(text);
}

class FakeSpare : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& bus) override {
    bool secret = false;
    for (const QVariant& a : message.arguments()) secret = secret || Carries(a, "SECRET_TOKEN");
    std::printf("%s.%s%s\n", qPrintable(message.interface()), qPrintable(message.member()),
                secret ? " SECRET" : "");
    std::fflush(stdout);
    return bus.send(message.createReply());
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  FakeSpare fake;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(QStringLiteral("/"), &fake, QDBusConnection::SubPath) ||
      !bus.registerService(QStringLiteral("org.lanvik.Lanvik"))) {
    std::fprintf(stderr, "fake_spare: %s\n", qPrintable(bus.lastError().message()));
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

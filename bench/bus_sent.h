// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

namespace lanvik::bench {

// Returns once everything this process has sent on the session bus has reached the bus: the bus
// answers a call after every message sent before it.
inline void WaitUntilSentOnTheBus() {
  (void)QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
}

}  // namespace lanvik::bench

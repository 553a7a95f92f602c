// SPDX-License-Identifier: MIT
#include "platform/system/session_bus.h"

#include "platform/system/fd.h"

#include <QByteArray>
#include <QList>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

extern char** environ;

namespace lanvik::platform {
namespace {

constexpr char kAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";

// The socket address of a "unix:path=..." or "unix:abstract=..." entry of a bus address.
std::optional<sockaddr_un> LocalSocketOf(const QByteArray& entry) {
  if (!entry.startsWith("unix:")) return std::nullopt;
  for (const QByteArray& pair : entry.mid(5).split(',')) {
    const qsizetype eq = pair.indexOf('=');
    const QByteArray key = pair.left(eq);
    if (eq < 0 || (key != "path" && key != "abstract")) continue;
    const QByteArray value = QByteArray::fromPercentEncoding(pair.mid(eq + 1));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = key == "abstract" ? 1 : 0;  // an abstract name starts with a NUL
    if (value.isEmpty() || value.size() + offset >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path + offset, value.constData(), value.size());
    return address;
  }
  return std::nullopt;
}

// The bus's Hello call, the first message of a connection, as a D-Bus message in little-endian
// order: a fixed header, then the header fields (each aligned to 8 bytes) and no body.
QByteArray HelloCall() {
  QByteArray m("l\x01\x00\x01", 4);
  const auto u32 = [&m](quint32 v) {
    for (int i = 0; i < 4; ++i) m += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  u32(0);  // body length
  u32(1);  // serial
  u32(0);  // the fields' length, filled in below
  const auto field = [&](char code, char type, const QByteArray& value) {
    while (m.size() % 8 != 0) m += '\0';
    m += code;
    m += '\x01';
    m += type;
    m += '\0';
    u32(static_cast<quint32>(value.size()));
    m += value;
    m += '\0';
  };
  field(1, 'o', "/org/freedesktop/DBus");  // path
  field(6, 's', "org.freedesktop.DBus");   // destination
  field(2, 's', "org.freedesktop.DBus");   // interface
  field(3, 's', "Hello");                  // member
  const quint32 fields = static_cast<quint32>(m.size() - 16);
  for (int i = 0; i < 4; ++i) m[12 + i] = static_cast<char>((fields >> (8 * i)) & 0xff);
  while (m.size() % 8 != 0) m += '\0';
  return m;
}

// Qt's bus connection (libdbus) waits for the bus's handshake and for the answer to its first
// call without any limit, so both are made here first, with one: the NUL byte and the AUTH line
// a client starts with, to which a bus answers at once with OK (or REJECTED), then BEGIN and the
// Hello call, which the bus answers with the connection's name. All of it is sent at once, as a
// bus reads the handshake's lines and then the messages in turn: one round trip, not two. A bus
// that closes the connection or refuses it answers too: Qt's own attempt then fails at once.
enum class Answer { Given, Silent, Unknown };
Answer Ask(const sockaddr_un& address, std::chrono::milliseconds patience) {
  const Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return Answer::Unknown;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + patience;
  const auto waitFor = [&](short events) {
    for (;;) {
      pollfd p{fd.get(), events, 0};
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      const int n = ::poll(&p, 1, static_cast<int>(std::max<long>(0, left.count())));
      if (n >= 0 || errno != EINTR) return n > 0;
    }
  };
  const auto say = [&](const QByteArray& words) {
    return ::send(fd.get(), words.constData(), words.size(), MSG_NOSIGNAL) == words.size();
  };
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (errno != EINPROGRESS && errno != EAGAIN) return Answer::Unknown;  // no bus there
    if (!waitFor(POLLOUT)) return Answer::Silent;  // its queue of connections full
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
      return Answer::Unknown;
  }
  const QByteArray uid = QByteArray::number(::getuid()).toHex();
  if (!say(QByteArray(1, '\0') + "AUTH EXTERNAL " + uid + "\r\nBEGIN\r\n" + HelloCall()))
    return Answer::Unknown;
  QByteArray reply;
  while (!reply.contains("\r\n")) {
    if (!waitFor(POLLIN)) return Answer::Silent;
    char buffer[256];
    const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return Answer::Given;  // closed: no bus to wait for
    reply.append(buffer, n);
  }
  if (!reply.startsWith("OK ")) return Answer::Given;  // refused
  // The answer to Hello comes after the OK line, with it or later.
  if (reply.size() > reply.indexOf("\r\n") + 2) return Answer::Given;
  return waitFor(POLLIN) ? Answer::Given : Answer::Silent;
}

// The user's own address, while this process goes without it.
std::optional<QByteArray> setAside;
std::vector<QByteArray> programEnvironmentText;
std::vector<char*> programEnvironment;

}  // namespace

bool SessionBusIsSilent(std::chrono::milliseconds patience) {
  const char* address = std::getenv(kAddressVariable);
  if (!address) return false;
  // As a client does, the first entry that can be connected to is the bus.
  for (const QByteArray& entry : QByteArray(address).split(';')) {
    if (entry.isEmpty()) continue;
    const std::optional<sockaddr_un> socket = LocalSocketOf(entry);
    if (!socket) return false;
    switch (Ask(*socket, patience)) {
      case Answer::Given:
        return false;
      case Answer::Silent:
        return true;
      case Answer::Unknown:
        continue;
    }
  }
  return false;
}

void GoWithoutSessionBus() {
  const char* address = std::getenv(kAddressVariable);
  if (!address || setAside) return;
  setAside = QByteArray(address);
  // An empty address is one that fails at once, and does not make the bus library look for
  // another bus as an unset one would.
  ::setenv(kAddressVariable, "", 1);
}

char** ProgramEnvironment() {
  if (!setAside) return environ;
  const QByteArray name = QByteArray(kAddressVariable) + '=';
  programEnvironmentText.clear();
  for (char** e = environ; *e; ++e) {
    if (!QByteArray(*e).startsWith(name)) programEnvironmentText.emplace_back(*e);
  }
  programEnvironmentText.push_back(name + *setAside);
  programEnvironment.clear();
  for (QByteArray& e : programEnvironmentText) programEnvironment.push_back(e.data());
  programEnvironment.push_back(nullptr);
  return programEnvironment.data();
}

}  // namespace lanvik::platform

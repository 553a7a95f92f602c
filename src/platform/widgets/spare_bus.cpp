#include "platform/widgets/spare_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QTimer>

#include "platform/system/fd.h"
#include "platform/system/log_categories.h"

#include <QDBusPendingCallWatcher>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace lanvik::platform {
namespace {

constexpr char kName[] = "org.lanvik.Lanvik";
constexpr char kPath[] = "/org/lanvik/Lanvik";
constexpr char kRefused[] = "org.lanvik.Lanvik.Error.NotServed";

// The keys the `lanvik` command adds to the platform data; the desktop's own keys are
// desktop-startup-id and activation-token.
constexpr char kWorkingFolder[] = "org.lanvik.working-folder";
constexpr char kEnvironment[] = "org.lanvik.environment";
constexpr char kProgramDir[] = "org.lanvik.program-dir";
constexpr char kSettingsFile[] = "org.lanvik.settings-file";

QByteArray Bytes(const QVariantMap& data, const char* key) {
  return data.value(QString::fromLatin1(key)).toByteArray();
}

Caller CallerOf(const QVariantMap& data) {
  Caller caller;
  caller.given = data.contains(QString::fromLatin1(kProgramDir));
  caller.workingFolder = Bytes(data, kWorkingFolder);
  caller.environment = Bytes(data, kEnvironment);
  caller.programDir = QFile::decodeName(Bytes(data, kProgramDir));
  caller.settingsFile = QFile::decodeName(Bytes(data, kSettingsFile));
  // X11's token, which is the one the window can carry; Wayland's when there is no other.
  caller.startupId = data.value(QStringLiteral("desktop-startup-id")).toString().toUtf8();
  if (caller.startupId.isEmpty())
    caller.startupId = data.value(QStringLiteral("activation-token")).toString().toUtf8();
  return caller;
}

}  // namespace

SpareBus::SpareBus(Accept accept) : accept_(std::move(accept)) {}

QString SpareBus::Name() {
  return QString::fromLatin1(kName);
}

bool SpareBus::Serve() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  if (!bus.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportScriptableSlots))
    return false;
  // The bus library tells the end of the connection (the bus ended, or dropped this client) as
  // a signal of its own, on no bus at all.
  bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
              QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
              SLOT(Disconnected()));
  return bus.registerService(QString::fromLatin1(kName));
}

void SpareBus::Disconnected() {
  if (!woken_) emit Stranded();  // a woken spare is a window, which needs no bus
}

bool SpareBus::CallerIsThisUser() {
  // The bus, not the caller, says whose the calling connection is.
  const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
  return uid.isValid() && uid.value() == ::getuid();
}

void SpareBus::Activate(const QVariantMap& platformData) {
  if (woken_) {
    sendErrorReply(QString::fromLatin1(kRefused), QStringLiteral("already woken"));
    return;
  }
  if (!CallerIsThisUser()) {
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("another user's call"));
    return;
  }
  const Caller caller = CallerOf(platformData);
  if (!accept_(caller)) {
    sendErrorReply(QString::fromLatin1(kRefused), QStringLiteral("another settings file"));
    return;
  }
  woken_ = true;
  // The name goes before the answer, so that a `lanvik` started right after this one never
  // finds a spare that is already a window.
  connection().unregisterService(QString::fromLatin1(kName));
  connection().unregisterObject(QString::fromLatin1(kPath));
  QTimer::singleShot(0, this, [this, caller] { emit Woken(caller); });
}

void SpareBus::Open(const QStringList&, const QVariantMap&) {
  sendErrorReply(QDBusError::NotSupported, QStringLiteral("Lanvik opens no files"));
}

void SpareBus::ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {
  sendErrorReply(QDBusError::NotSupported, QStringLiteral("Lanvik has no actions"));
}

Starter TakeStarter() {
  Starter starter;
  // The bus says so in the environment of the processes it starts.
  starter.bus = std::getenv("DBUS_STARTER_BUS_TYPE") != nullptr;
  if (const char* socket = std::getenv("NOTIFY_SOCKET")) starter.serviceManager = socket;
  for (const char* name : {"DBUS_STARTER_BUS_TYPE", "DBUS_STARTER_ADDRESS", "NOTIFY_SOCKET"})
    ::unsetenv(name);
  return starter;
}

// The protocol is one datagram to a local socket; libsystemd's sd_notify() would be the one
// library call for it, but neither program links libsystemd (the `lanvik` command keeps its
// libraries few), nor is systemd there on every desktop.
bool TellServiceManager(const QByteArray& socket, const QByteArray& state) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket.isEmpty() || static_cast<size_t>(socket.size()) >= sizeof address.sun_path ||
      (socket[0] != '/' && socket[0] != '@'))
    return false;
  std::memcpy(address.sun_path, socket.constData(), socket.size());
  if (socket[0] == '@') address.sun_path[0] = '\0';  // an abstract name
  const Fd fd(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return false;
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socket.size());
  const bool told = ::sendto(fd.get(), state.constData(), state.size(), MSG_NOSIGNAL,
                             reinterpret_cast<const sockaddr*>(&address), length) == state.size();
  if (!told) qCInfo(LogSpare()) << "the service manager was not told" << state << errno;
  return told;
}

void StartServiceByName(const QString& name) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("StartServiceByName"));
  call << name << 0u;
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [name](QDBusPendingCallWatcher* w) {
                     if (w->isError())
                       qCInfo(LogSpare()) << "the bus started no" << name << w->error().message();
                     w->deleteLater();
                   });
}

QByteArray OwnEnvironment() {
  QByteArray all;
  for (char** e = environ; *e; ++e) {
    all += *e;
    all += '\0';
  }
  return all;
}

void EnterHomeFolder() {
  if (!QDir::setCurrent(QDir::homePath())) (void)QDir::setCurrent(QDir::rootPath());
}

bool AdoptCaller(const Caller& caller) {
  const bool entered =
      caller.workingFolder.isEmpty() || ::chdir(caller.workingFolder.constData()) == 0;
  if (caller.environment.isEmpty()) return entered;
  ::clearenv();
  for (const QByteArray& entry : caller.environment.split('\0')) {
    const qsizetype equals = entry.indexOf('=');
    if (equals <= 0) continue;
    ::setenv(entry.left(equals).constData(), entry.mid(equals + 1).constData(), 1);
  }
  // Consumed by the window, as a cold start's toolkit does: the programs it runs do not see it.
  ::unsetenv("DESKTOP_STARTUP_ID");
  ::unsetenv("XDG_ACTIVATION_TOKEN");
  return entered;
}

pid_t StartInBackground(const QString& program, const QStringList& arguments,
                        const QByteArray& environment) {
  // Everything the child needs is made before the fork: after it, only async-signal-safe calls.
  const QByteArray path = QFile::encodeName(program);
  std::vector<QByteArray> argStore{path};
  for (const QString& a : arguments) argStore.push_back(QFile::encodeName(a));
  std::vector<char*> argv;
  for (QByteArray& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  QByteArray envStore = environment;
  std::vector<char*> envp;
  for (qsizetype at = 0; at < envStore.size();) {
    envp.push_back(envStore.data() + at);
    at += qstrlen(envStore.constData() + at) + 1;
  }
  envp.push_back(nullptr);
  // The child tells the grandchild's process id through a pipe; the exec closes its end.
  int told[2];
  if (::pipe2(told, O_CLOEXEC) != 0) return -1;
  const Fd reading(told[0]);
  Fd writing(told[1]);

  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // The grandchild runs on; the child ends at once, so nobody waits for the program.
    const pid_t grandchild = ::fork();
    if (grandchild != 0) {
      if (grandchild > 0) (void)!::write(told[1], &grandchild, sizeof grandchild);
      ::_exit(grandchild > 0 ? 0 : 1);
    }
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  writing.Reset(-1);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  pid_t started = -1;
  ssize_t n;
  while ((n = ::read(reading.get(), &started, sizeof started)) < 0 && errno == EINTR) {
  }
  if (n != sizeof started || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return started;
}

}  // namespace lanvik::platform

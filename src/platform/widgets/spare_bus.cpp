// SPDX-License-Identifier: MIT
#include "platform/widgets/spare_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QTimer>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

bool SpareBus::Serve() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  if (!bus.registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportScriptableSlots))
    return false;
  return bus.registerService(QString::fromLatin1(kName));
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

// The bus says so in the environment of the processes it starts.
bool StartedByTheBus() {
  return std::getenv("DBUS_STARTER_BUS_TYPE") != nullptr;
}

QByteArray OwnEnvironment() {
  QByteArray all;
  for (char** e = environ; *e; ++e) {
    all += *e;
    all += '\0';
  }
  return all;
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

bool StartInBackground(const QString& program, const QStringList& arguments,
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

  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    // The grandchild runs on; the child ends at once, so nobody waits for the program.
    if (::fork() != 0) ::_exit(0);
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) ::dup2(null, STDIN_FILENO);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace lanvik::platform

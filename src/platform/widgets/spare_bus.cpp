// SPDX-License-Identifier: MIT
#include "platform/widgets/spare_bus.h"

#include "platform/system/log_categories.h"
#include "texts.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>

#include "platform/system/fd.h"
#include "platform/system/spare_note.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

// A byte string, as the command sends it or as GLib does, with a NUL at its end.
QByteArray Bytes(const QVariantMap& data, const char* key) {
  QByteArray bytes = data.value(QString::fromLatin1(key)).toByteArray();
  if (bytes.endsWith('\0')) bytes.chop(1);
  return bytes;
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

// Runs `work` on the notes' folder (made when `make` says so and it is missing), opened and
// locked: notes are put in place and taken back under the lock, so that a spare never takes
// back the note another one has just put in the place of its own. False, and nothing done,
// when the folder is not the user's alone.
template <typename Work>
bool InNoteFolder(const std::string& path, bool make, Work work) {
  if (make && ::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  const Fd folder(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (folder.get() < 0 || ::fstat(folder.get(), &status) != 0 || !FolderIsOwnAlone(status))
    return false;
  while (::flock(folder.get(), LOCK_EX) != 0)
    if (errno != EINTR) return false;
  return work(folder.get());
}

// What a spare's note holds: its process id.
std::string NoteText() {
  return std::to_string(::getpid()) + "\n";
}

}  // namespace

SpareBus::SpareBus(Accept accept) : accept_(std::move(accept)) {
  new SpareCalls(this);
}

// A spare that stops waiting otherwise than woken (asked to end, its bus gone, stepping aside
// for a new program file) ends, and its note goes with it, unless a spare after it has put its
// own in its place by then.
SpareBus::~SpareBus() {
  TakeNoteBack();
}

void SpareBus::LeaveNote() {
  const std::string folder = SpareNoteFolder();
  if (folder.empty()) return;  // no runtime folder of the user's alone: the command asks the bus
  const std::string name = SpareNoteName(SessionBusAddress());
  const std::string text = NoteText();
  // Written whole under another name, then renamed: the command sees a note or none.
  const bool left = InNoteFolder(folder, true, [&](int dir) {
    const std::string written = name + "." + std::to_string(::getpid()) + ".new";
    bool done = false;
    {
      const Fd file(::openat(dir, written.c_str(),
                             O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
      done = file.get() >= 0 &&
             ::write(file.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    done = done && ::renameat(dir, written.c_str(), dir, name.c_str()) == 0;
    if (!done) ::unlinkat(dir, written.c_str(), 0);
    return done;
  });
  if (!left) {
    qCInfo(LogSpare()) << "no note left in" << folder.c_str() << std::strerror(errno);
    return;
  }
  noteFolder_ = folder;
  noteName_ = name;
}

void SpareBus::TakeNoteBack() {
  if (noteName_.empty()) return;
  InNoteFolder(noteFolder_, false, [this](int dir) {
    const Fd file(::openat(dir, noteName_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.get() < 0) return false;
    char held[32];
    const ssize_t n = ::read(file.get(), held, sizeof held);
    // Another spare's by now (this one was stopped a while, and taken for gone): left alone.
    if (n <= 0 || std::string(held, static_cast<size_t>(n)) != NoteText()) return false;
    return ::unlinkat(dir, noteName_.c_str(), 0) == 0;
  });
  noteFolder_.clear();
  noteName_.clear();
}

QString SpareBus::Name() {
  return QString::fromLatin1(kName);
}

bool SpareBus::Serve() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  if (!bus.registerObject(QString::fromLatin1(kPath), this,
                          QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAdaptors))
    return false;
  // The bus library tells the end of the connection (the bus ended, or dropped this client) as
  // a signal of its own, on no bus at all.
  bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
              QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
              SLOT(Disconnected()));
  if (!bus.registerService(QString::fromLatin1(kName))) return false;
  LeaveNote();
  return true;
}

void SpareBus::Disconnected() {
  if (!woken_) emit Stranded();  // a woken spare is a window, which needs no bus
}

void SpareBus::StepAside() {
  steppedAside_ = true;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(QString::fromLatin1(kName));
  bus.unregisterObject(QString::fromLatin1(kPath));
}

void SpareBus::FromThisUser(const QDBusMessage& call, std::function<void()> then) {
  // The bus, not the caller, says whose the calling connection is. The answer is not waited
  // for: the spare goes on with its events, and serves the call when it comes.
  call.setDelayedReply(true);
  QDBusMessage ask = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
  ask << call.service();
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(ask), this);
  connect(
      watcher, &QDBusPendingCallWatcher::finished, this,
      [this, call, then = std::move(then)](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> uid = *w;
        if (uid.isValid() && uid.value() == ::getuid())
          then();
        else if (uid.isError() &&
                 uid.error().name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
          qCInfo(LogSpare()).noquote() << call.service() << "left before it was answered";
        else
          Refuse(call, QDBusError::errorString(QDBusError::AccessDenied),
                 texts::kNotServedOtherUser);
      });
}

void SpareBus::Refuse(const QDBusMessage& call, const QString& error, const QString& reason) {
  qCInfo(LogSpare()).noquote() << "refused" << call.service() << call.member() << ":" << reason;
  QDBusConnection::sessionBus().send(call.createErrorReply(error, reason));
}

bool SpareBus::Admit(const QDBusMessage& call, const Caller& caller) {
  const QString refused = QString::fromLatin1(kRefused);
  if (woken_ || steppedAside_) {
    Refuse(call, refused, texts::kNotServedWoken);
    return false;
  }
  if (pending_) {
    Refuse(call, refused, texts::kNotServedBusy);
    return false;
  }
  const QString reason = accept_(caller);
  if (!reason.isEmpty()) {
    Refuse(call, refused, reason);
    return false;
  }
  return true;
}

void SpareBus::Activate(const QVariantMap& platformData) {
  const QDBusMessage call = message();
  FromThisUser(call, [this, call, platformData] {
    const Caller caller = CallerOf(platformData);
    if (!Admit(call, caller)) return;
    QDBusConnection::sessionBus().send(call.createReply());
    Wake(caller);
  });
}

void SpareBus::Prepare(const QVariantMap& platformData, const QDBusMessage& call) {
  FromThisUser(call, [this, call, platformData] {
    Caller caller = CallerOf(platformData);
    caller.given = true;  // whatever it names or leaves out is the caller's, and checked as such
    if (!Admit(call, caller)) return;
    pending_ = caller;
    pendingService_ = call.service();
    QDBusConnection::sessionBus().send(call.createReply());
    qCInfo(LogSpare()).noquote() << "ready for" << pendingService_;
    WatchPending();
  });
}

// A caller that leaves the bus (its deadline passed, it started cold, it was killed) sends no
// Show: the spare forgets it and serves the next one.
void SpareBus::WatchPending() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  pendingWatcher_ = new QDBusServiceWatcher(pendingService_, bus,
                                            QDBusServiceWatcher::WatchForUnregistration, this);
  connect(pendingWatcher_, &QDBusServiceWatcher::serviceUnregistered, this,
          &SpareBus::ForgetPending);
  // One that left before the watch began is told by the bus's answer to this, which comes
  // after the watch is set.
  QDBusMessage ask = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
  ask << pendingService_;
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, service = pendingService_](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            const QDBusPendingReply<bool> there = *w;
            if (there.isValid() && !there.value()) ForgetPending(service);
          });
}

void SpareBus::ForgetPending(const QString& service) {
  if (!pending_ || service != pendingService_) return;
  qCInfo(LogSpare()).noquote() << service << "left without asking to be shown";
  pending_.reset();
  pendingService_.clear();
  if (pendingWatcher_) pendingWatcher_->deleteLater();
  pendingWatcher_ = nullptr;
}

void SpareBus::Show(const QDBusMessage& call) {
  if (!pending_ || call.service() != pendingService_) {
    Refuse(call, QString::fromLatin1(kRefused), texts::kNotServedNotWaiting);
    return;
  }
  const Caller caller = *pending_;
  pending_.reset();
  // Silenced, not deleted: its deletion (its rule taken off the bus) would come within the
  // window's first paint. The woken window keeps it, which costs a rule nobody's name meets.
  if (pendingWatcher_) pendingWatcher_->disconnect(this);
  pendingWatcher_ = nullptr;
  QDBusConnection::sessionBus().send(call.createReply());
  Wake(caller);
}

void SpareBus::Wake(const Caller& caller) {
  woken_ = true;
  // Answered first; the name goes next, not waited for, so that the next spare can take it.
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.interface()->asyncCall(QStringLiteral("ReleaseName"), QString::fromLatin1(kName));
  bus.unregisterObject(QString::fromLatin1(kPath));
  TakeNoteBack();
  // At once: the answer is on its way already, sent by the connection's own thread.
  emit Woken(caller);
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

SpareCalls::SpareCalls(SpareBus* bus) : QDBusAbstractAdaptor(bus), bus_(bus) {}

void SpareCalls::Prepare(const QVariantMap& platformData, const QDBusMessage& message) {
  bus_->Prepare(platformData, message);
}

void SpareCalls::Show(const QDBusMessage& message) {
  bus_->Show(message);
}

ProgramFile::ProgramFile()
    // Qt keeps the path it finds first: asked now, while the file is the one running, it
    // names the program's file, not a deleted one, for as long as the process lives.
    : path_(QCoreApplication::applicationFilePath()) {
  struct stat now {};
  if (::stat(QFile::encodeName(path_).constData(), &now) != 0) return;
  known_ = true;
  device_ = now.st_dev;
  inode_ = now.st_ino;
  modified_ = now.st_mtim;
}

bool ProgramFile::Replaced() const {
  // The kernel says so of a running file that was removed or renamed over.
  char link[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", link, sizeof link - 1);
  if (n > 0) {
    link[n] = '\0';
    if (QByteArray(link).endsWith(" (deleted)")) return true;
  }
  if (!known_) return false;
  struct stat now {};
  if (::stat(QFile::encodeName(path_).constData(), &now) != 0) return true;
  return now.st_dev != device_ || now.st_ino != inode_ || now.st_mtim.tv_sec != modified_.tv_sec ||
         now.st_mtim.tv_nsec != modified_.tv_nsec;
}

QString WorkingFolderProblem(const QByteArray& folder) {
  if (folder.isEmpty()) return texts::kNotServedNoFolder;
  const QString name = QFile::decodeName(folder);
  struct stat status {};
  if (::stat(folder.constData(), &status) != 0) {
    if (errno == ENOENT) return texts::kNotServedFolderGone.arg(name);
    return texts::kNotServedFolderShut.arg(name, QString::fromLocal8Bit(std::strerror(errno)));
  }
  if (!S_ISDIR(status.st_mode)) return texts::kNotServedNotAFolder.arg(name);
  if (::access(folder.constData(), X_OK) != 0)
    return texts::kNotServedFolderShut.arg(name, QString::fromLocal8Bit(std::strerror(errno)));
  return {};
}

void WaitInTheHomeFolder() {
  if (::chdir(QFile::encodeName(QDir::homePath()).constData()) != 0) (void)::chdir("/");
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

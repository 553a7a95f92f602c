// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDBusAbstractAdaptor>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusReply>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>

class QDBusServiceWatcher;

#include <sys/types.h>

namespace lanvik::platform {

// What the `lanvik` command tells a spare that it wakes: the caller's working folder and
// environment, its program folder and the settings file it names, and the startup token of the
// desktop that started it. A desktop that activates the spare itself sends none of the first
// four (`given` is then false).
struct Caller {
  bool given = false;
  QByteArray workingFolder;
  QByteArray environment;  // NUL-separated NAME=VALUE entries, as in /proc/PID/environ
  QString programDir;
  QString settingsFile;  // absolute; empty for the program folder's
  QByteArray startupId;  // DESKTOP_STARTUP_ID or XDG_ACTIVATION_TOKEN
};

// The session bus side of a spare: it owns org.lanvik.Lanvik at /org/lanvik/Lanvik and serves
// there org.freedesktop.Application, for the desktop, and org.lanvik.Spare, for the `lanvik`
// command. A call is served only when the bus says it comes from this user and `accept` finds
// nothing against it; any other is answered with the error org.lanvik.Lanvik.Error.NotServed,
// whose message says why, so that its `lanvik` starts cold.
//
// The `lanvik` command wakes a spare in two steps, so that it never gets two windows, however
// late the spare answers: Prepare(caller) asks whether the spare would serve it, and the spare
// answers, showing nothing; Show() then shows the window. The command sends Show only when the
// answer came before its deadline, and starts cold otherwise, or when the spare refused; a
// spare that said it would serve shows its window for Show alone, and forgets the caller when
// the caller leaves the bus without it. A spare answers before it does anything else, and gives
// up its name without waiting for the bus. The desktop's Activate has one step.
class SpareBus : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public:
  // Why a caller is not served, or empty when it is.
  using Accept = std::function<QString(const Caller&)>;
  explicit SpareBus(Accept accept);
  static QString Name();
  // Takes the name; false when there is no bus or another process holds it. While it waits,
  // the end of its bus connection is told by Stranded.
  bool Serve();
  // Gives up the name, and waits until the bus has taken it back, so that another spare can
  // take it; no call is served after it.
  void StepAside();
  // Takes back the note it left, if it is still its own.
  ~SpareBus() override;

 public slots:
  Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
  Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
  Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                   const QVariantMap& platformData);

 signals:
  void Woken(const lanvik::platform::Caller& caller);
  // The bus went away before a caller came: nobody can reach this spare any more.
  void Stranded();

 private slots:
  void Disconnected();

 private:
  friend class SpareCalls;
  void Prepare(const QVariantMap& platformData, const QDBusMessage& call);
  void Show(const QDBusMessage& call);
  // Asks the bus whose connection `call` comes from, without waiting; `then` runs with the
  // answer, for this user only.
  void FromThisUser(const QDBusMessage& call, std::function<void()> then);
  // Whether `call` can be served, and the refusal sent when it cannot.
  bool Admit(const QDBusMessage& call, const Caller& caller);
  void Refuse(const QDBusMessage& call, const QString& error, const QString& reason);
  void Wake(const Caller& caller);
  void WatchPending();
  void ForgetPending(const QString& service);
  // The note in the runtime folder that says a spare waits on this bus (platform/system/
  // spare_note.h): left once the name is this spare's, taken back when it stops waiting.
  void LeaveNote();
  void TakeNoteBack();

  Accept accept_;
  bool woken_ = false;
  bool steppedAside_ = false;
  std::optional<Caller> pending_;  // said yes to, waiting for its Show
  QString pendingService_;         // its connection's unique name
  QDBusServiceWatcher* pendingWatcher_ = nullptr;
  std::string noteFolder_, noteName_;  // the note left, while it is there
};

// The `lanvik` command's two steps, on the spare's object beside the desktop's interface.
class SpareCalls : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.lanvik.Spare")

 public:
  explicit SpareCalls(SpareBus* bus);

 public slots:
  void Prepare(const QVariantMap& platformData, const QDBusMessage& message);
  void Show(const QDBusMessage& message);

 private:
  SpareBus* bus_;
};

// The program file this process runs, as it was when it started.
class ProgramFile {
 public:
  ProgramFile();
  [[nodiscard]] const QString& path() const { return path_; }
  // Whether the file was replaced (another file under its name: an upgrade, a new build) or
  // removed since this process started.
  [[nodiscard]] bool Replaced() const;

 private:
  QString path_;
  bool known_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  timespec modified_{};
};

// The environment of this process as NUL-separated entries.
[[nodiscard]] QByteArray OwnEnvironment();

// Why a caller's working folder cannot be a window's (gone, no folder, not to be entered), in
// the user's words; empty when it can.
[[nodiscard]] QString WorkingFolderProblem(const QByteArray& folder);

// A waiting spare holds no caller's folder busy: it waits in the home folder (or in / when
// that cannot be entered).
void WaitInTheHomeFolder();

// Takes on the caller's working folder and environment; false when the folder cannot be
// entered (gone since the call), which leaves this process's own.
bool AdoptCaller(const Caller& caller);

// Starts `program` with `arguments` and `environment`, detached from this process, in a session
// of its own, with standard input from /dev/null. Returns its process id, or -1 when it could
// not be started. It runs at the caller's priority: a lower one would stay with the spare once
// it is a window, and with every program it runs, as no process of an ordinary user can raise
// its priority again.
pid_t StartInBackground(const QString& program, const QStringList& arguments,
                        const QByteArray& environment);

// What the bus or a systemd unit told this process as it started it: the bus's own variables
// (DBUS_STARTER_*) and the unit's notification socket (NOTIFY_SOCKET, given where the unit lets
// its processes speak to the service manager). They are taken out of the environment, so that
// the programs a woken window runs do not see them; `environment` stays as it was.
struct Starter {
  bool bus = false;
  QByteArray serviceManager;  // the socket's address; empty when no unit runs this process
};
Starter TakeStarter();

// Tells the service manager at `socket` one line of its notification protocol ("MAINPID=…").
bool TellServiceManager(const QByteArray& socket, const QByteArray& state);

// Asks the bus to start the service that owns `name` (its service file's Exec), without
// waiting for it; a failure is only logged.
void StartServiceByName(const QString& name);

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDBusContext>
#include <QDBusReply>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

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

// The session bus side of a spare: it owns org.lanvik.Lanvik and serves
// org.freedesktop.Application at /org/lanvik/Lanvik. A caller of another user is refused; one
// that `accept` turns down gets an error, so that its `lanvik` starts cold. Accepted, the name
// is given up before the answer goes out and Woken is emitted after it.
class SpareBus : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

 public:
  using Accept = std::function<bool(const Caller&)>;
  explicit SpareBus(Accept accept);
  // Takes the name; false when there is no bus or another process holds it.
  bool Serve();

 public slots:
  Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
  Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);
  Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                   const QVariantMap& platformData);

 signals:
  void Woken(const lanvik::platform::Caller& caller);

 private:
  bool CallerIsThisUser();
  Accept accept_;
  bool woken_ = false;
};

// Whether the bus started this process for a call (a desktop that activates Lanvik), rather
// than the user's unit or autostart entry.
[[nodiscard]] bool StartedByTheBus();

// The environment of this process as NUL-separated entries.
[[nodiscard]] QByteArray OwnEnvironment();

// Takes on the caller's working folder and environment; false when the folder cannot be
// entered (gone since the call), which leaves this process's own.
bool AdoptCaller(const Caller& caller);

// Starts `program` with `arguments` and `environment`, detached from this process, in a session
// of its own, with standard input from /dev/null. False when it could not be started. It runs at
// the caller's priority: a lower one would stay with the spare once it is a window, and with
// every program it runs, as no process of an ordinary user can raise its priority again.
bool StartInBackground(const QString& program, const QStringList& arguments,
                       const QByteArray& environment);

}  // namespace lanvik::platform

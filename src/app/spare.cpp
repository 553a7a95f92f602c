#include "app/spare.h"

#include "app/main_window.h"
#include "app/window_icon.h"
#include "platform/ini/profile.h"
#include "platform/system/log_categories.h"
#include "platform/widgets/startup_token.h"
#include "settings/places.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmap>

namespace lanvik::app {
namespace {

QString Absolute(const QString& file) {
  return file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
}

}  // namespace

Spare::Spare(MainWindow& window, platform::SystemHost& host, const QString& settingsFile,
             std::function<void(QWidget& window)> shown)
    : window_(window),
      host_(host),
      settingsFile_(Absolute(settingsFile)),
      shown_(std::move(shown)),
      environment_(platform::OwnEnvironment()),
      starter_(platform::TakeStarter()),
      bus_([this](const platform::Caller& caller) { return Accept(caller); }) {
  connect(&bus_, &platform::SpareBus::Woken, this, &Spare::Wake);
  // Unreachable, a spare only holds memory: it ends, and the session's next bus gets its own.
  connect(&bus_, &platform::SpareBus::Stranded, this, [] {
    qCInfo(platform::LogSpare()) << "the session bus is gone: the spare ends";
    QCoreApplication::exit(0);
  });
}

bool Spare::Serve() {
  // A spare holds no caller's folder busy while it waits, and a window that the desktop wakes
  // without a folder runs its programs in the home folder, as one started from its menu does.
  platform::EnterHomeFolder();
  MakeReady();
  return bus_.Serve();
}

// What a start does before its first paint that does not depend on the caller is done while
// the spare waits, so that a wake only reads the file, shows the window and paints it: the
// window's native surface is made (hidden), its style applied, and it is painted once off the
// screen, which loads the glyphs and the style's pixmaps its first paint needs. The settings
// file is read too: woken, the spare reads it again, and finds it in the cache when its status
// proves it unchanged since.
void Spare::MakeReady() {
  window_.ensurePolished();
  (void)window_.winId();
  QPixmap offScreen(window_.size());
  window_.render(&offScreen);
  platform::ReadProfileAhead(settings::ChoosePlaces(host_.ProgramDir(), settingsFile_).iniPath);
}

bool Spare::Accept(const platform::Caller& caller) const {
  if (!caller.given) return true;  // the desktop itself, which knows no folder or file
  return QFileInfo(caller.programDir) == QFileInfo(host_.ProgramDir()) &&
         Absolute(caller.settingsFile) == settingsFile_;
}

void Spare::Wake(const platform::Caller& caller) {
  (void)platform::AdoptCaller(caller);  // a folder gone since the call: the spare's own stays
  platform::TakeStartupToken(window_, caller.startupId);
  window_.Load();
  if (shown_) shown_(window_);
  AfterFirstPaint(window_, [this] { StartNext(); });
}

void Spare::StartNext() {
  // Started by the bus, the spare may live in a unit or cgroup of the bus's making that ends
  // with the window (a bus under systemd makes one for each start): the bus starts the next one
  // as it started this one, in a place of its own.
  if (starter_.bus) {
    platform::StartServiceByName(platform::SpareBus::Name());
    return;
  }
  QStringList arguments{QStringLiteral("--spare"), QStringLiteral("--program-dir"),
                        host_.ProgramDir()};
  if (!settingsFile_.isEmpty()) arguments << QStringLiteral("--settings") << settingsFile_;
  const pid_t next =
      platform::StartInBackground(QCoreApplication::applicationFilePath(), arguments, environment_);
  qCInfo(platform::LogSpare()) << "the next spare:" << next;
  // Run by a systemd unit, this window is the unit's main process: the next spare becomes it,
  // so that the unit lives on when the window ends, and stopping the unit ends the spare, not
  // the window.
  if (next > 0 && !starter_.serviceManager.isEmpty())
    platform::TellServiceManager(starter_.serviceManager, "MAINPID=" + QByteArray::number(next));
}

}  // namespace lanvik::app

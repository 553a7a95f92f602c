#include "app/spare.h"

#include "app/main_window.h"
#include "app/window_icon.h"
#include "platform/widgets/startup_token.h"

#include <QCoreApplication>
#include <QFileInfo>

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
      startsNext_(!platform::StartedByTheBus()),
      bus_([this](const platform::Caller& caller) { return Accept(caller); }) {
  connect(&bus_, &platform::SpareBus::Woken, this, &Spare::Wake);
}

bool Spare::Serve() {
  return bus_.Serve();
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
  if (!startsNext_) return;
  AfterFirstPaint(window_, [this] { StartNext(); });
}

void Spare::StartNext() {
  QStringList arguments{QStringLiteral("--spare"), QStringLiteral("--program-dir"),
                        host_.ProgramDir()};
  if (!settingsFile_.isEmpty()) arguments << QStringLiteral("--settings") << settingsFile_;
  (void)platform::StartInBackground(QCoreApplication::applicationFilePath(), arguments,
                                    environment_);
}

}  // namespace lanvik::app

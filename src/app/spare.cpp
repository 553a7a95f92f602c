// SPDX-License-Identifier: MIT
#include "app/spare.h"

#include "app/main_window.h"
#include "app/window_icon.h"
#include "platform/ini/profile.h"
#include "platform/system/language.h"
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

// The window was made in the language this process's environment chose: a caller whose
// variables could choose another starts cold.
bool ChoosesTheSameLanguage(const QByteArray& environment) {
  const QList<QByteArray> entries = environment.split('\0');
  for (const char* name : platform::kLanguageVariables) {
    const QByteArray prefix = QByteArray(name) + '=';
    QByteArray value;
    for (const QByteArray& entry : entries)
      if (entry.startsWith(prefix)) value = entry.mid(prefix.size());
    if (value != qgetenv(name)) return false;
  }
  return true;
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
         Absolute(caller.settingsFile) == settingsFile_ &&
         ChoosesTheSameLanguage(caller.environment);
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

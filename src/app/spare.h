// SPDX-License-Identifier: MIT
#pragma once

#include "platform/system/window_environment.h"
#include "platform/widgets/host.h"
#include "platform/widgets/spare_bus.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace lanvik::app {

class MainWindow;

// Paints the window once off the screen as a start on the settings file would show it now (the
// first executable, its first option and its boxes, at the file's place and width), which loads
// the glyphs and the style's pixmaps its first paint needs and, for a window with a native
// surface, makes its backing store at that size, and takes the contents out again: the window
// keeps the file's place and width (as a load would set them) and the controls are left as they
// were made, for a load to fill as a start fills them. It writes nothing and sends no signal.
void PaintAsTheFileShows(MainWindow& window, const QString& iniPath);

// A spare: the main window built but not shown, waiting on the session bus for the `lanvik`
// command. Woken, it takes on the caller's folder and environment, reads the settings file as a
// start does, shows the window and is from then on an ordinary Lanvik; once the window is
// painted, the next spare is started the way this one was: by the bus when the bus started it
// (its service file says how), as the unit's new main process when a systemd unit runs it, and
// otherwise in the background, from the same program. A spare serves only a caller whose cold
// start would show the same window: the same program folder and settings file, a working
// folder there is, the same display and the same variables Qt draws and speaks by. A spare
// whose program file was replaced since it started serves nobody: it starts a spare of the
// new program in its place and ends.
class Spare : public QObject {
 public:
  Spare(MainWindow& window, platform::SystemHost& host, const QString& settingsFile,
        std::function<void(QWidget& window)> shown);
  // False when there is no session bus or another spare holds the name.
  bool Serve();

 private:
  void MakeReady();
  QString Accept(const platform::Caller& caller);
  void StepAside();
  void Wake(const platform::Caller& caller);
  void StartNext();

  MainWindow& window_;
  platform::SystemHost& host_;
  QString settingsFile_;  // absolute, or empty for the program folder's
  std::function<void(QWidget& window)> shown_;
  QByteArray environment_;                 // this spare's own: the window's, and the next spare's
  platform::WindowEnvironment ownWindow_;  // the window's part of it
  platform::ProgramFile programFile_;
  bool steppingAside_ = false;  // for a spare of the program file that replaced this one's
  platform::Starter starter_;   // who started it, and so how the next one is started
  platform::SpareBus bus_;
};

}  // namespace lanvik::app

// SPDX-License-Identifier: MIT
#include "app/spare.h"

#include "app/main_window.h"
#include "app/window_icon.h"
#include "platform/ini/profile.h"
#include "platform/system/log_categories.h"
#include "platform/system/window_environment.h"
#include "platform/widgets/startup_token.h"
#include "settings/places.h"
#include "settings/settings.h"
#include "settings/stored_list.h"
#include "texts.h"

#include <QAccessible>
#include <QBackingStore>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>

#include <optional>
#include <utility>
#include <vector>

namespace lanvik::app {
namespace {

QString Absolute(const QString& file) {
  return file.isEmpty() ? QString() : QFileInfo(file).absoluteFilePath();
}

}  // namespace

void PaintAsTheFileShows(MainWindow& window, const QString& iniPath) {
  const settings::Settings file(iniPath);  // no failures: nothing here writes
  // Where a load will place it (a load without a file puts it back to its designed size).
  if (QFileInfo::exists(iniPath)) window.PlaceAsTheFileSays(file);
  settings::StoredList executables = settings::StoredList::Executables();
  const QStringList list = executables.Load(file, settings::kCommon.toString());
  const QString exec = list.isEmpty() ? QString() : list.front();
  QString option;
  std::optional<settings::Settings::StoredFlags> flags;
  if (!exec.isEmpty()) {
    settings::StoredList options = settings::StoredList::Options();
    const QStringList history = options.Load(file, exec);
    option = history.isEmpty() ? QStringLiteral(" ") : history.front();
    flags = file.ReadFlags(exec);
  }
  const std::vector<std::pair<platform::CheckBox*, QString>> boxes{
      {window.chkDos, flags ? flags->dos : QString()},
      {window.chkStdOut, flags ? flags->stdOut : QString()},
      {window.chkStdErr, flags ? flags->stdErr : QString()},
      {window.chkView, flags ? flags->view : QString()},
      {window.chkLFN, flags ? flags->lfn.value_or(QString()) : QString()}};
  std::vector<platform::BoxState> before;
  {
    const QSignalBlocker quietList(window.cboExec), quietOption(window.cboOption);
    if (!exec.isEmpty()) window.cboExec->addItem(exec);
    window.cboOption->setEditText(option);
    for (const auto& [box, text] : boxes) {
      const QSignalBlocker quiet(box);
      before.push_back(box->value());
      if (!text.isEmpty()) box->setValue(settings::ReadBoxState(text));
    }
  }
  // Into the window's own backing store when it has one: its first paint then finds that
  // memory made, at the size it is shown at, and every page of it touched once.
  if (QBackingStore* store = window.backingStore()) {
    store->resize(window.size());
    const QRegion all(window.rect());
    store->beginPaint(all);
    window.render(store->paintDevice(), QPoint(), all);
    store->endPaint();
  } else {
    QPixmap offScreen(window.size());
    window.render(&offScreen);
  }
  // The whole texts too, in the controls' fonts, however wide the window is restored to.
  {
    QPixmap line(1, 1);
    QPainter painter(&line);
    painter.setFont(window.cboExec->font());
    painter.drawText(0, 0, exec);
    painter.setFont(window.cboOption->font());
    painter.drawText(0, 0, option);
  }
  const QSignalBlocker quietList(window.cboExec), quietOption(window.cboOption);
  window.cboExec->clear();
  window.cboOption->setEditText(QString());
  for (size_t i = 0; i < boxes.size(); ++i) {
    const QSignalBlocker quiet(boxes[i].first);
    boxes[i].first->setValue(before[i]);
  }
}

Spare::Spare(MainWindow& window, platform::SystemHost& host, const QString& settingsFile,
             std::function<void(QWidget& window)> shown)
    : window_(window),
      host_(host),
      settingsFile_(Absolute(settingsFile)),
      shown_(std::move(shown)),
      environment_(platform::OwnEnvironment()),
      ownWindow_(environment_),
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
  platform::WaitInTheHomeFolder();
  MakeReady();
  return bus_.Serve();
}

// What a start does before its first paint that does not depend on the caller is done while
// the spare waits, so that a wake only reads the file, shows the window and paints it: the
// window's native surface is made (hidden), its style applied, the pointer's image loaded (the
// cursor theme, read from the disk at its first use) and the accessibility plugins (loaded at
// the first look at an accessible object), and it is painted once off the screen showing what
// the settings file shows now, which loads the glyphs and the style's pixmaps its first paint
// needs. The settings file is read too: woken, the spare reads it again, and finds it in the
// cache when its status proves it unchanged since.
void Spare::MakeReady() {
  const QString iniPath = settings::ChoosePlaces(host_.ProgramDir(), settingsFile_).iniPath;
  platform::ReadProfileAhead(iniPath);
  window_.ensurePolished();
  (void)window_.winId();
  if (QWindow* handle = window_.windowHandle()) {
    // Applied and taken back: the window's own cursor is set as it is shown.
    handle->setCursor(window_.cursor());
    handle->unsetCursor();
  }
  (void)QAccessible::queryAccessibleInterface(&window_);
  PaintAsTheFileShows(window_, iniPath);
}

QString Spare::Accept(const platform::Caller& caller) {
  if (steppingAside_ || programFile_.Replaced()) {
    // Answered first; then this spare makes way for one of the program now on the disk, once.
    if (!steppingAside_) QTimer::singleShot(0, this, &Spare::StepAside);
    steppingAside_ = true;
    return texts::kNotServedReplaced.arg(programFile_.path());
  }
  if (!caller.given) return {};  // the desktop itself, which knows no folder or file
  if (QFileInfo(caller.programDir) != QFileInfo(host_.ProgramDir()))
    return texts::kNotServedProgramDir.arg(host_.ProgramDir(), caller.programDir);
  if (Absolute(caller.settingsFile) != settingsFile_) {
    const auto shown = [](const QString& f) { return f.isEmpty() ? texts::kNotSet : f; };
    return texts::kNotServedSettings.arg(shown(settingsFile_), shown(caller.settingsFile));
  }
  if (QString problem = platform::WorkingFolderProblem(caller.workingFolder); !problem.isEmpty())
    return problem;
  const platform::WindowDifference d =
      platform::DifferenceOfWindows(ownWindow_, platform::WindowEnvironment(caller.environment));
  if (!d.name.isEmpty())
    return texts::kNotServedWindow.arg(d.name, d.own.isEmpty() ? texts::kNotSet : d.own,
                                       d.caller.isEmpty() ? texts::kNotSet : d.caller);
  return {};
}

void Spare::StepAside() {
  bus_.StepAside();
  StartNext();
  QCoreApplication::quit();
}

void Spare::Wake(const platform::Caller& caller) {
  (void)platform::AdoptCaller(caller);  // a folder gone since the call: the spare's home stays
  qCInfo(platform::LogSpare()).noquote() << texts::kSpareWoken.arg(
      QGuiApplication::platformName(), QFile::decodeName(caller.workingFolder));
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

// SPDX-License-Identifier: MIT
#include "platform/widgets/desktop_os.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <optional>

namespace lanvik::platform {
namespace {

// Drops the user's input while it is installed. (QEventLoop::ExcludeUserInputEvents would only
// hold it back, to be replayed after the run: two clicks on the run button, two runs.) Escape
// alone is heard: it stops the wait.
class InputDropper : public QObject {
 public:
  explicit InputDropper(std::function<void()> escape) : escape_(std::move(escape)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) escape_();
        return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::ContextMenu:
      case QEvent::Drop:
      case QEvent::Close:
        return true;
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  std::function<void()> escape_;
};

}  // namespace

WaitResult DesktopOs::WaitForSingleObject(Handle process, std::chrono::milliseconds limit) {
  if (process < 0 && !PidOf(process)) return WaitResult::Failed;
  QCoreApplication* application = QCoreApplication::instance();
  if (!application) return SystemOs::WaitForSingleObject(process, limit);
  if (HasEnded(process)) return WaitResult::Ended;

  QEventLoop loop;
  WaitResult result = WaitResult::TimedOut;
  const auto ended = [&] {
    result = WaitResult::Ended;
    loop.quit();
  };
  // A pidfd becomes readable when its process ends. A handle without one is looked at every
  // few milliseconds.
  std::optional<QSocketNotifier> notifier;
  QTimer look;
  if (PidOf(process)) {
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
      if (HasEnded(process)) ended();
    });
    look.start(kPidWaitStep);
  } else {
    notifier.emplace(process, QSocketNotifier::Read);
    QObject::connect(&*notifier, &QSocketNotifier::activated, &loop, ended);
  }
  QTimer limitPassed;
  limitPassed.setSingleShot(true);
  limitPassed.setTimerType(Qt::PreciseTimer);
  QObject::connect(&limitPassed, &QTimer::timeout, &loop, &QEventLoop::quit);
  // Escape ends the wait as the limit would: the program goes on running.
  InputDropper dropper([&] { loop.quit(); });
  application->installEventFilter(&dropper);
  limitPassed.start(limit);
  loop.exec();
  application->removeEventFilter(&dropper);
  // The loop also ends when the application is told to quit; the program may have ended since.
  if (result == WaitResult::TimedOut && HasEnded(process)) result = WaitResult::Ended;
  return result;
}

}  // namespace lanvik::platform

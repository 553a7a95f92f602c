// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <utility>

namespace lanvik::bench {

// Ends the process once the window's first paint is done (the children are painted after the
// window itself, and its backing store flushed, before a queued call runs).
// `beforeEnd`, when given, runs just before: a spare waits there until the answer it sent on
// the bus has left (a blocking call after it), which the end would otherwise lose, the bus
// connection writing on a thread of its own.
inline void EndAfterFirstPaint(QWidget& window, std::function<void()> beforeEnd = {}) {
  class Ending : public QObject {
   public:
    explicit Ending(std::function<void()> beforeEnd) : beforeEnd_(std::move(beforeEnd)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
      if (e->type() == QEvent::Paint && !ending_) {
        ending_ = true;
        QMetaObject::invokeMethod(
            qApp,
            [this] {
              if (beforeEnd_) beforeEnd_();
              std::_Exit(0);
            },
            Qt::QueuedConnection);
      }
      return QObject::eventFilter(watched, e);
    }

   private:
    std::function<void()> beforeEnd_;
    bool ending_ = false;
  };
  window.installEventFilter(new Ending(std::move(beforeEnd)));  // lives as long as the process
}

}  // namespace lanvik::bench

// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <cstdlib>

namespace lanvik::bench {

// Ends the process once the window's first paint is done (the children are painted after the
// window itself, and its backing store flushed, before a queued call runs).
inline void EndAfterFirstPaint(QWidget& window) {
  class Ending : public QObject {
   public:
    bool eventFilter(QObject* watched, QEvent* e) override {
      if (e->type() == QEvent::Paint && !ending_) {
        ending_ = true;
        QMetaObject::invokeMethod(
            qApp, [] { std::_Exit(0); }, Qt::QueuedConnection);
      }
      return QObject::eventFilter(watched, e);
    }

   private:
    bool ending_ = false;
  };
  window.installEventFilter(new Ending);  // lives as long as the process
}

}  // namespace lanvik::bench

// SPDX-License-Identifier: MIT
#include "app/window_icon.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace lanvik::app {

// Builds the application icon from seven embedded sizes, at once or through a one-shot event
// filter that waits for a window's first paint.
void SetWindowIcon() {
  // The images are PNG: said so, no image format plugin is loaded to find it out.
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addPixmap(QPixmap(QStringLiteral(":/icons/lanvik-%1.png").arg(size), "PNG"));
  QApplication::setWindowIcon(icon);
}

void AfterFirstPaint(QWidget& window, std::function<void()> then) {
  class AfterPaint : public QObject {
   public:
    AfterPaint(QWidget* window, std::function<void()> then)
        : QObject(window), then_(std::move(then)) {}
    bool eventFilter(QObject* watched, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        // Removed before the call is queued, so a second paint event cannot queue `then_` again.
        watched->removeEventFilter(this);
        // The filter sees the event before the widget paints, so a direct call would run too
        // early; a queued one is dropped if the window is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this] {
              then_();
              deleteLater();
            },
            Qt::QueuedConnection);
      }
      return QObject::eventFilter(watched, e);
    }

   private:
    std::function<void()> then_;
  };
  // The window is the filter's parent and frees it if no paint ever comes.
  window.installEventFilter(new AfterPaint(&window, std::move(then)));
}

void SetWindowIconAfterFirstPaint(QWidget& window) {
  AfterFirstPaint(window, [] { SetWindowIcon(); });
}

}  // namespace lanvik::app

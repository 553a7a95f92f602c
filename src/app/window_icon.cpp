#include "app/window_icon.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace lanvik::app {

void SetWindowIcon() {
  // The images are PNG: said so, no image format plugin is loaded to find it out.
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addPixmap(QPixmap(QStringLiteral(":/icons/lanvik-%1.png").arg(size), "PNG"));
  QApplication::setWindowIcon(icon);
}

void SetWindowIconAfterFirstPaint(QWidget& window) {
  class AfterPaint : public QObject {
   public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        // Queued: the children's paint and the flush of the first frame come first.
        QMetaObject::invokeMethod(
            this,
            [this] {
              SetWindowIcon();
              deleteLater();
            },
            Qt::QueuedConnection);
      }
      return QObject::eventFilter(watched, e);
    }
  };
  window.installEventFilter(new AfterPaint(&window));
}

}  // namespace lanvik::app

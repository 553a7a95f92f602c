// SPDX-License-Identifier: MIT
#include "platform/widgets/twips.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace lanvik::platform {
namespace {

double Dpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->logicalDotsPerInch() : 96.0;
}

}  // namespace

int TwipsToPixels(int twips) {
  return static_cast<int>(std::lround(twips * Dpi() / 1440.0));
}
int PixelsToTwips(int pixels) {
  return static_cast<int>(std::lround(pixels * 1440.0 / Dpi()));
}

void Place(QWidget* control, int left, int top, int width, int height) {
  control->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width),
                       TwipsToPixels(height));
}

QFont GothicFont(double points) {
  QFont font;
  font.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                    QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                    QStringLiteral("monospace")});
  font.setStyleHint(QFont::Monospace);
  font.setPointSizeF(points);
  return font;
}

QRect FrameTwips(const QWidget* window) {
  const QRect f = window->frameGeometry();
  return {PixelsToTwips(f.x()), PixelsToTwips(f.y()), PixelsToTwips(f.width()),
          PixelsToTwips(f.height())};
}

QMargins FrameMargins(const QWidget* window) {
  const QRect f = window->frameGeometry();
  const QRect g = window->geometry();
  return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

QRect NormalFrameTwips(const QWidget* window, const QMargins& normalFrame) {
  if (!SizedByTheDesktop(window)) return FrameTwips(window);
  // Qt keeps the inside's place and size of the normal state while the desktop sizes the window.
  const QRect f = window->normalGeometry().marginsAdded(normalFrame);
  return {PixelsToTwips(f.x()), PixelsToTwips(f.y()), PixelsToTwips(f.width()),
          PixelsToTwips(f.height())};
}

namespace {

// Qt holds back the resize event of a hidden window until it is shown; the program's rules for
// its size (the main window's width rule) must see the new size as soon as it is set, as on the
// platform the program was made for, so the event is raised at once.
void RaiseHeldBackResize(QWidget* window, const QSize& old) {
  if (!window->testAttribute(Qt::WA_PendingResizeEvent)) return;
  window->setAttribute(Qt::WA_PendingResizeEvent, false);
  QResizeEvent event(window->size(), old);
  QCoreApplication::sendEvent(window, &event);
}

}  // namespace

// move() places the outer frame; resize() sizes the inside, so the frame's own extent is taken
// off first.
void SetFrameTop(QWidget* window, int twips) {
  window->move(window->frameGeometry().x(), TwipsToPixels(twips));
}

void SetFrameLeft(QWidget* window, int twips) {
  window->move(TwipsToPixels(twips), window->frameGeometry().y());
}

void SetFrameWidth(QWidget* window, int twips) {
  const int frame = window->frameGeometry().width() - window->width();
  const QSize old = window->size();
  window->resize(std::max(1, TwipsToPixels(twips) - frame), window->height());
  RaiseHeldBackResize(window, old);
}

void SetFrameHeight(QWidget* window, int twips) {
  const int frame = window->frameGeometry().height() - window->height();
  const QSize old = window->size();
  window->resize(window->width(), std::max(1, TwipsToPixels(twips) - frame));
  RaiseHeldBackResize(window, old);
}

namespace {

// Only a Wayland compositor can make a window take a size it does not want.
bool SizeCanBeRefused() {
  return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

// Sets a side's least and greatest length, when they are not so already.
void Bound(QWidget* window, Qt::Orientation side, int least, int greatest) {
  const bool wide = side == Qt::Horizontal;
  if ((wide ? window->minimumWidth() : window->minimumHeight()) != least)
    wide ? window->setMinimumWidth(least) : window->setMinimumHeight(least);
  if ((wide ? window->maximumWidth() : window->maximumHeight()) != greatest)
    wide ? window->setMaximumWidth(greatest) : window->setMaximumHeight(greatest);
}

// Under Wayland, a shown window's fixed sides are only a least length, so that a maximised or
// full-screen size can be taken whole; in its normal state the window is put back to its fixed
// size. Until it is first shown its size is fixed outright, so that it is shown at that size.
class SizeKeeper : public QObject {
 public:
  explicit SizeKeeper(QWidget* window) : QObject(window), window_(window) { setObjectName(Name()); }
  // Found by its name: a class without its own meta-object cannot be looked for by type.
  static QString Name() { return QStringLiteral("lanvik-size-keeper"); }
  void Want(int width, int height) {
    width_ = width;
    height_ = height;
    Loosen();
    Keep();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Done after the event: a resize event can come in the middle of a repaint.
    if (watched != window_) return false;
    if (event->type() == QEvent::Show)
      QMetaObject::invokeMethod(this, &SizeKeeper::Loosen, Qt::QueuedConnection);
    if (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange)
      QMetaObject::invokeMethod(this, &SizeKeeper::Keep, Qt::QueuedConnection);
    return false;
  }

 private:
  void Loosen() {
    if (!window_->isVisible()) return;
    if (width_ >= 0) Bound(window_, Qt::Horizontal, width_, QWIDGETSIZE_MAX);
    if (height_ >= 0) Bound(window_, Qt::Vertical, height_, QWIDGETSIZE_MAX);
  }
  void Keep() {
    if (SizedByTheDesktop(window_) || window_->isMinimized()) return;
    const QSize wanted(width_ < 0 ? window_->width() : width_,
                       height_ < 0 ? window_->height() : height_);
    if (window_->size() != wanted) window_->resize(wanted);
  }

  QWidget* window_;
  int width_ = -1;  // -1: free
  int height_ = -1;
};

void Fix(QWidget* window, int width, int height) {
  if (SizeCanBeRefused() || !window->isVisible()) {
    if (width >= 0) Bound(window, Qt::Horizontal, width, width);
    if (height >= 0) Bound(window, Qt::Vertical, height, height);
  }
  if (SizeCanBeRefused()) return;
  auto* keeper = static_cast<SizeKeeper*>(
      window->findChild<QObject*>(SizeKeeper::Name(), Qt::FindDirectChildrenOnly));
  if (!keeper) {
    keeper = new SizeKeeper(window);
    window->installEventFilter(keeper);
  }
  keeper->Want(width, height);
}

}  // namespace

void FixHeight(QWidget* window, int height) {
  Fix(window, -1, height);
}

void FixSize(QWidget* window, QSize size) {
  Fix(window, size.width(), size.height());
}

bool SizedByTheDesktop(const QWidget* window) {
  return (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
}

}  // namespace lanvik::platform

#include "platform/twips.h"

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

}  // namespace lanvik::platform

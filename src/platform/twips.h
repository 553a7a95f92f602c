#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

class QWidget;

namespace lanvik::platform {

// 1440 twips to the inch, at the screen's logical DPI: 15 twips to the pixel at 96 dpi.
[[nodiscard]] int TwipsToPixels(int twips);
[[nodiscard]] int PixelsToTwips(int pixels);

// Places a control inside its window.
void Place(QWidget* control, int left, int top, int width, int height);

// The font "ＭＳ ゴシック" at the given size in points, with the families that stand in for it.
[[nodiscard]] QFont GothicFont(double points);

// A window's place and size are those of its outer frame, title bar included.
[[nodiscard]] QRect FrameTwips(const QWidget* window);
void SetFrameTop(QWidget* window, int twips);
void SetFrameLeft(QWidget* window, int twips);
void SetFrameWidth(QWidget* window, int twips);
void SetFrameHeight(QWidget* window, int twips);

}  // namespace lanvik::platform

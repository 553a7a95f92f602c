// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QMargins>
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
// What the outer frame adds to the window's inside on each side, in pixels.
[[nodiscard]] QMargins FrameMargins(const QWidget* window);
// The window's place and size in its normal state, of its outer frame: while the desktop gives
// it its size (maximised, full screen), those it had before and goes back to. The frame is the
// one of the normal state (`normalFrame`, its margins in pixels): a maximised or full-screen
// window's frame is often thinner, or none.
[[nodiscard]] QRect NormalFrameTwips(const QWidget* window, const QMargins& normalFrame);
void SetFrameTop(QWidget* window, int twips);
void SetFrameLeft(QWidget* window, int twips);
void SetFrameWidth(QWidget* window, int twips);
void SetFrameHeight(QWidget* window, int twips);

// Keeps a window at a fixed height, or a fixed size, in pixels of its inside. Where the window
// system lets a window refuse another size (X11's size hints), it refuses. A Wayland compositor's
// maximised or full-screen size must be taken whole, or the compositor ends the connection: there
// the fixed size is only the least, and the window goes back to it in its normal state.
void FixHeight(QWidget* window, int height);
void FixSize(QWidget* window, QSize size);

// Whether the desktop gives the window its size now (maximised or full screen): the controls
// then follow the width they get, and the rest of the height stays blank.
[[nodiscard]] bool SizedByTheDesktop(const QWidget* window);

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class QWidget;

namespace lanvik::app {

// Sets the icon of all windows now.
void SetWindowIcon();

// Calls `then` once the window's first paint is done (queued: the children's paint and the
// flush of the first frame come first).
void AfterFirstPaint(QWidget& window, std::function<void()> then);

// Sets it once the window's first paint is done: its seven images are decoded when a window
// takes the icon, which would come before the first paint.
void SetWindowIconAfterFirstPaint(QWidget& window);

}  // namespace lanvik::app

#pragma once

class QWidget;

namespace lanvik::app {

// Sets the icon of all windows now.
void SetWindowIcon();

// Sets it once the window's first paint is done: its seven images are decoded when a window
// takes the icon, which would come before the first paint.
void SetWindowIconAfterFirstPaint(QWidget& window);

}  // namespace lanvik::app

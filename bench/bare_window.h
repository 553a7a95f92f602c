#pragma once

#include <QWidget>

namespace lanvik::bench {

// The floor of the start-up: a plain window with the main window's controls at their places,
// with their fonts and captions, and nothing read from anywhere.
class BareWindow : public QWidget {
 public:
  BareWindow();
};

// Shows the window and returns once it has been painted for the first time.
void ShowUntilPainted(QWidget& window);

}  // namespace lanvik::bench

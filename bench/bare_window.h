// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

namespace lanvik::bench {

// The floor of the start-up: a plain window with the main window's controls at their places,
// with their fonts and captions, showing what the main window shows on the benchmark's settings
// file (its first executable and that one's first option), and nothing read from anywhere.
// `buttonPoints` gives buttons by caption the point size the main window's caption fitting
// arrives at on this machine (`startup_probe fonts` tells them); the others keep the default.
class BareWindow : public QWidget {
 public:
  explicit BareWindow(const QHash<QString, double>& buttonPoints = {});
};

// Shows the window and returns once it has been painted for the first time.
void ShowUntilPainted(QWidget& window);

}  // namespace lanvik::bench

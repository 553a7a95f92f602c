// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

class QWidget;

namespace lanvik::app {

// The program's entry: sets the global and shows the main window, which loads it. `shown`, when
// given, is called with the window once it is shown, before the event loop (a start-up
// benchmark ends the program at its first paint).
int Start(int& argc, char** argv, const std::function<void(QWidget& window)>& shown = {});

}  // namespace lanvik::app

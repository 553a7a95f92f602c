#pragma once

namespace lanvik::app {

// The program's entry: sets the global and shows the main window, which loads it.
int Start(int& argc, char** argv);

}  // namespace lanvik::app

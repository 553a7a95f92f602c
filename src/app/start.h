#pragma once

namespace lanvik::app {

// The program's entry: sets the two globals and shows the main window, which loads it.
int Start(int& argc, char** argv);

}  // namespace lanvik::app

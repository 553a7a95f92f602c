#pragma once

#include <QString>

namespace lanvik::settings {

// While the history update reinserts the executable that just ran, the selection handler must
// not reload that executable's settings.
enum class ListModes { Norm, Nop };

// The program's two globals, set by the start-up.
struct Globals {
  QString IniPath;  // full path of the settings file
  ListModes ListMode = ListModes::Norm;
};

}  // namespace lanvik::settings

#pragma once

#include <QString>

namespace lanvik::settings {

// The program's global, set by the start-up.
struct Globals {
  QString IniPath;  // full path of the settings file
};

}  // namespace lanvik::settings

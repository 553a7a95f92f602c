// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace lanvik::settings {

// Where the settings file and the default result files live.
struct Places {
  QString iniPath;    // the settings file
  QString resultDir;  // the folder of the default result files
};

// Next to the program when a LANVIK.INI is there already or this user may write that folder:
// a portable Lanvik, as it was made to be. Otherwise (installed where the user cannot write, as
// a package installs it) in the user's own folders: the settings file in ~/.config/lanvik and
// the result files in ~/.cache/lanvik, both made at once. A settings file named on the command
// line is that file; its results go beside it when that folder may be written.
[[nodiscard]] Places ChoosePlaces(const QString& programDir, const QString& namedFile = {});

}  // namespace lanvik::settings

// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace lanvik::bench {

// Writes a settings file as a long-time user has it: the COMMON section with the geometry, the
// result settings and the executable list (at most keys "00" to "98"), and for each executable
// its five flags, OPTDIR and 21 option entries of realistic length (the sections in the reverse
// order of the list, the first executable's last), with Japanese folder and
// file names as a Japanese user's. 99 executables give about
// 3000 lines. The result files are beside the settings file. The file's modification time is set an
// hour back, as a file that is not being written at the moment.
void WriteSettingsFile(const QString& path, int executables);

// The executable text of position i in the generated list.
QString ExecutableText(int i);
// Option j of that executable's history.
QString OptionText(int i, int j);

}  // namespace lanvik::bench

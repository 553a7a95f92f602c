// SPDX-License-Identifier: MIT
#pragma once

namespace lanvik::platform {

// What a screen reader reads of the program's windows, where Qt's own reading falls short:
// a combo box is named by its label, not by the entry it shows (Qt names it by its value on
// Linux), and its value stays its text; a window made of a plain widget is a window, not a
// filler. Installed once for the process; later calls do nothing.
void InstallAccessibleInterfaces();

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#pragma once

namespace lanvik::platform {

// On an X server without a window manager nobody gives a window the keyboard: keys go to the
// window under the pointer, if any, and no window draws its focus. There each window the
// program shows (its main window, a dialog, a message box) takes the keyboard as it is mapped,
// and when one goes, the modal one under it or the main window takes it back. With a window
// manager, and on other platforms, nothing changes. Installed once, for the application.
void TakeTheKeyboardWithoutAWindowManager();

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#pragma once

#include "platform/system/os.h"

namespace lanvik::platform {

// The system's files and processes, with a wait that keeps the windows alive: while the
// program runs, the windows repaint and answer the desktop's checks that they respond (X11's
// _NET_WM_PING, Wayland's ping), and whatever the user does meanwhile (keys, clicks, the close
// box) is dropped, not kept for after the run. The wait still ends the moment the program ends;
// Escape ends it at once, as if the time limit had passed.
class DesktopOs : public SystemOs {
 public:
  WaitResult WaitForSingleObject(Handle process, std::chrono::milliseconds limit) override;
};

}  // namespace lanvik::platform

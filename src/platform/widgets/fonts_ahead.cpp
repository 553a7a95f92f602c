// SPDX-License-Identifier: MIT
#include "platform/widgets/fonts_ahead.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace lanvik::platform {

FontsAhead::FontsAhead() {
  try {
    // FcInit loads the configuration Qt's font database uses (the current one) once; a load
    // that failed (short of memory) is tried again by the first text.
    thread_ = std::thread([] { (void)FcInit(); });
  } catch (const std::system_error&) {
    // loaded by the first text
  }
}

void FontsAhead::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#pragma once

#include <thread>

namespace lanvik::platform {

// The fonts' configuration (fontconfig's files and the caches of every font folder), which the
// first text measured or drawn would load on the window's thread (a few milliseconds), loaded on
// a thread of its own while the application connects to the display; Qt's font database then
// finds it loaded. Without a thread to spare, the first text loads it, as it would.
class FontsAhead {
 public:
  FontsAhead();
  ~FontsAhead() { Join(); }
  FontsAhead(const FontsAhead&) = delete;
  FontsAhead& operator=(const FontsAhead&) = delete;

  // Before anything measures or draws a text: two loads at once would each read everything.
  void Join();

 private:
  std::thread thread_;
};

}  // namespace lanvik::platform

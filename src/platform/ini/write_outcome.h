// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ini/ini_text.h"
#include "platform/ini/write_failure.h"

namespace lanvik::platform {

// What a write came to and, when it failed, where and why.
struct WriteOutcome {
  ProfileWrite result = ProfileWrite::Unchanged;
  WriteFailure failure;

  // Whether the file holds what was written (it did already, or it does now).
  [[nodiscard]] bool stored() const {
    return result == ProfileWrite::Written || result == ProfileWrite::Unchanged;
  }
  friend bool operator==(const WriteOutcome& a, ProfileWrite b) { return a.result == b; }
};

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ini/ini_text.h"

#include <ostream>

namespace lanvik::platform {

// The step of a write of the settings file that failed.
enum class WriteStep {
  None,        // nothing failed
  Path,        // the file's path could not be followed to the real file
  Lock,        // the folder's lock was not had (another writer holds it)
  Read,        // the file there could not be read, so it is not overwritten
  Permission,  // this user may not write the file
  Encoding,    // the file's encoding cannot hold the text
  Create,      // the new file could not be made beside the old one
  Write,       // the new file's bytes could not be written
  Owner,       // the new file could not be given the old one's mode, owner and group
  Flush,       // the new file could not be flushed to the disk
  Rename,      // the new file could not take the old one's place
};

// Why a step failed: the step and the errno it came with (0 when none applies).
struct WriteFailure {
  WriteStep step = WriteStep::None;
  int error = 0;

  [[nodiscard]] bool failed() const { return step != WriteStep::None; }
  friend bool operator==(const WriteFailure&, const WriteFailure&) = default;
};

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

inline void PrintTo(const WriteFailure& f, std::ostream* os) {
  *os << "{step " << static_cast<int>(f.step) << ", errno " << f.error << '}';
}
inline void PrintTo(const WriteOutcome& o, std::ostream* os) {
  *os << "{result " << static_cast<int>(o.result) << ", ";
  PrintTo(o.failure, os);
  *os << '}';
}

}  // namespace lanvik::platform

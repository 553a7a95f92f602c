// SPDX-License-Identifier: MIT
#pragma once

// Where a replacement of the settings file failed, and why: the safe replacement of a file
// (file_replace) tells it, and a write's outcome (write_outcome) carries it up.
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

}  // namespace lanvik::platform

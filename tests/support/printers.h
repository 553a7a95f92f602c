// SPDX-License-Identifier: MIT
#pragma once

// What gtest prints of a write's outcome: the names of its result and of the step that failed.
#include "platform/ini/write_outcome.h"

#include <cstring>
#include <ostream>

namespace lanvik::platform {

// Turns a write's outcome into short text for gtest's failure messages. gtest finds the PrintTo
// overloads by argument-dependent lookup, so they have to stay in the namespace of the types they
// print. They nest: an outcome prints its result's name and then hands its failure to that type's
// own overload, as in {Failed, {Lock, errno 13 (Permission denied)}}.
inline const char* NameOf(WriteStep step) {
  switch (step) {
    case WriteStep::None:
      return "None";
    case WriteStep::Path:
      return "Path";
    case WriteStep::Lock:
      return "Lock";
    case WriteStep::Read:
      return "Read";
    case WriteStep::Permission:
      return "Permission";
    case WriteStep::Encoding:
      return "Encoding";
    case WriteStep::Create:
      return "Create";
    case WriteStep::Write:
      return "Write";
    case WriteStep::Owner:
      return "Owner";
    case WriteStep::Flush:
      return "Flush";
    case WriteStep::Rename:
      return "Rename";
  }
  // The switch has no default, so a compiler that warns of unhandled enumerators can point out a
  // new step; a value outside the cases prints as a question mark.
  return "?";
}

inline const char* NameOf(ProfileWrite result) {
  switch (result) {
    case ProfileWrite::Written:
      return "Written";
    case ProfileWrite::Unchanged:
      return "Unchanged";
    case ProfileWrite::Refused:
      return "Refused";
    case ProfileWrite::Failed:
      return "Failed";
  }
  return "?";
}

inline void PrintTo(WriteStep step, std::ostream* os) {
  *os << NameOf(step);
}
inline void PrintTo(ProfileWrite result, std::ostream* os) {
  *os << NameOf(result);
}
inline void PrintTo(const WriteFailure& f, std::ostream* os) {
  *os << '{' << NameOf(f.step);
  // An error of zero leaves the step alone, as in {Path}.
  if (f.error != 0) *os << ", errno " << f.error << " (" << std::strerror(f.error) << ')';
  *os << '}';
}
inline void PrintTo(const WriteOutcome& o, std::ostream* os) {
  *os << '{' << NameOf(o.result);
  if (o.failure.failed()) {
    *os << ", ";
    PrintTo(o.failure, os);
  }
  *os << '}';
}

}  // namespace lanvik::platform

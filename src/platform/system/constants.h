// SPDX-License-Identifier: MIT
#pragma once

#include <QStringView>

#include <chrono>

namespace lanvik::platform {

// The one separator of folder names in paths.
inline constexpr char16_t kPathSeparator = u'/';
// Where a picker opens when nothing better is known, and the folder of last resort.
inline constexpr QStringView kRootFolder = u"/";
// A run waits at most this long for its program.
inline constexpr std::chrono::milliseconds kRunTimeLimit{100000};

}  // namespace lanvik::platform

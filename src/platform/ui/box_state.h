// SPDX-License-Identifier: MIT
#pragma once

namespace lanvik::platform {

// A check box's state as the window shows it and the settings file stores it. Only Checked
// counts as set.
enum class BoxState { Unchecked = 0, Checked = 1, Greyed = 2 };

}  // namespace lanvik::platform

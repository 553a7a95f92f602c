// SPDX-License-Identifier: MIT
#pragma once

#include "platform/system/constants.h"
#include "platform/system/os.h"
#include "platform/ui/box_state.h"
#include "platform/ui/ui.h"
#include "settings/settings.h"

#include <QString>

#include <chrono>
#include <optional>

namespace lanvik::launch {

// What a run reads from the main window at the moment of the click.
struct RunRequest {
  QString execText;    // the selected executable
  QString optionText;  // the option text, as typed
  platform::BoxState dos = platform::BoxState::Unchecked;
  platform::BoxState stdOut = platform::BoxState::Unchecked;
  platform::BoxState stdErr = platform::BoxState::Unchecked;
  platform::BoxState view = platform::BoxState::Unchecked;
  platform::BoxState lfn = platform::BoxState::Unchecked;
  bool viewEnabled = false;  // whether the View box is enabled
};

// What the run hands to result viewing and the history update.
struct RunOutcome {
  bool launched = false;  // false: the run stopped early, and nothing follows it
  QString historyOption;  // the option text, or a single blank when it was empty
  QString outPath;        // set when STD was set
  QString errPath;        // set when ERR was set
  // How the program ended, when it did before the wait ended; how long the wait took.
  platform::WaitResult waited = platform::WaitResult::Failed;
  std::optional<platform::ProcessEnd> end;
  std::chrono::milliseconds ran{0};
};

// Everything a run touches outside itself.
struct RunServices {
  const settings::Settings& settings;
  platform::Os& os;
  platform::Ui& ui;
  QString resultDir;  // the folder of the default result files
  std::chrono::milliseconds timeLimit = platform::kRunTimeLimit;
  // The clock that tells how long a run took.
  std::chrono::steady_clock::time_point (*now)() = &std::chrono::steady_clock::now;
};

// The run button: stores the executable's flags, sends the program's standard output and error
// into the result files, launches the command line and waits for it, at most the time limit.
[[nodiscard]] RunOutcome RunCommand(const RunRequest& request, RunServices& services);

// What a run launches: the executable text and the option text, through the shell when COM is
// set, and the window style.
[[nodiscard]] platform::LaunchRequest LaunchOf(const RunRequest& request);

}  // namespace lanvik::launch

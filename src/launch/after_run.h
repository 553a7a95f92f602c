// SPDX-License-Identifier: MIT
#pragma once

#include "launch/run_command.h"

#include <functional>
#include "platform/ui/list_control.h"
#include "settings/stored_list.h"

namespace lanvik::launch {

// After a launched run with View set: each result file that holds output opens in the editor
// (the output file first), and each empty one is deleted. An editor that cannot be started, or
// that ends within a moment with a failure status, is told with the result file's path.
void ViewResults(const RunRequest& request, const RunOutcome& run, RunServices& services);

// What the desktop hears of how the run ended: a program that did not end with status 0
// (critical), or was still running when the wait ended, or ran for more than 10 seconds;
// nothing for a run that succeeds quickly. The body is the command line and, when the result
// files are not shown, where they are.
void NotifyHowItEnded(const RunRequest& request, const RunOutcome& run, platform::Ui& ui);

// The two lists of the window and what it last read of them from the settings file.
struct Histories {
  platform::ListControl& executables;
  settings::StoredList& storedExecutables;
  platform::ListControl& options;
  settings::StoredList& storedOptions;
  // Selects the top executable without reloading its settings (the window's NOP list mode).
  std::function<void()> selectTopQuietly;
};

// The executable that ran goes to the top of the executable list and its option string to the
// top of its option history; both lists are stored, each followed by the entries another
// window stored meanwhile, which the window's lists take too.
void UpdateHistory(const RunRequest& request, const RunOutcome& run, const Histories& lists,
                   const settings::Settings& settings);

}  // namespace lanvik::launch

#pragma once

#include "launch/run_command.h"
#include "platform/list_control.h"
#include "settings/globals.h"

namespace lanvik::launch {

// After a launched run with View set: each result file that holds output opens in the editor
// (the output file first), and each empty one is deleted.
void ViewResults(const RunRequest& request, const RunOutcome& run, RunServices& services);

// The executable that ran goes to the top of the executable list and its option string to the
// top of its option history; both lists are stored.
void UpdateHistory(const RunRequest& request, const RunOutcome& run,
                   platform::ListControl& executables, platform::ListControl& options,
                   settings::Globals& globals, const settings::Settings& settings);

}  // namespace lanvik::launch

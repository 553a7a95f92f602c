// SPDX-License-Identifier: MIT
#pragma once

// File dialogs answered from a queue instead of the user: a list of picked files, or nothing
// for a cancel; no answer left is a cancel too. Every showing is recorded.
#include "platform/widgets/file_dialog.h"

#include <deque>
#include <optional>
#include <vector>

namespace lanvik::test {

class RecordedDialogs : public platform::FileDialogs {
 public:
  std::optional<QStringList> Show(const platform::FileDialogRequest& request) override {
    requests.push_back(request);
    if (answers.empty()) return std::nullopt;
    std::optional<QStringList> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::optional<QStringList>> answers;
  std::vector<platform::FileDialogRequest> requests;
};

}  // namespace lanvik::test

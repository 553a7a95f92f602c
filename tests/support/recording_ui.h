// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/ui.h"

#include <QString>

#include <vector>

namespace lanvik::test {

// Message boxes are recorded instead of shown; the pointer and the event pass do nothing.
class RecordingUi : public platform::Ui {
 public:
  void ShowMessage(const QString& text) override { messages.push_back(text); }
  void SetMousePointer(platform::MousePointer pointer) override { pointers.push_back(pointer); }
  void DoEvents() override { ++eventPasses; }
  void Notify(const platform::Notice& notice) override {
    notifications.push_back(notice.summary + u'|' + notice.body);
    urgencies.push_back(notice.urgency);
  }
  void TellWithoutWindow(const QString& text) override { logged.push_back(text); }

  std::vector<QString> messages;
  std::vector<platform::MousePointer> pointers;
  int eventPasses = 0;
  std::vector<QString> notifications;  // "summary|body"
  std::vector<platform::Urgency> urgencies;
  std::vector<QString> logged;  // told on standard error and in the system's log
};

}  // namespace lanvik::test

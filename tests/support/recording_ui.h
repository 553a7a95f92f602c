#pragma once

#include "platform/ui.h"

#include <QString>

#include <vector>

namespace lanvik::test {

// Message boxes are recorded instead of shown; the pointer and the event pass do nothing.
class RecordingUi : public platform::Ui {
 public:
  void ShowMessage(const QString& text) override { messages.push_back(text); }
  void SetMousePointer(platform::MousePointer pointer) override { pointers.push_back(pointer); }
  void DoEvents() override { ++eventPasses; }
  void Notify(const QString& summary, const QString& body) override {
    notifications.push_back(summary + u'|' + body);
  }

  std::vector<QString> messages;
  std::vector<platform::MousePointer> pointers;
  int eventPasses = 0;
  std::vector<QString> notifications;  // "summary|body"
};

}  // namespace lanvik::test

#pragma once

#include <QString>

namespace lanvik::platform {

enum class MousePointer { Default = 0, Hourglass = 11 };

// What a handler needs of the window engine besides its controls: message boxes, the mouse
// pointer and one pass over pending events.
class Ui {
 public:
  virtual ~Ui() = default;
  // A modal box with the title "Lanvik", the text and one OK button; returns when dismissed.
  virtual void ShowMessage(const QString& text) = 0;
  virtual void SetMousePointer(MousePointer pointer) = 0;
  virtual void DoEvents() = 0;
  // A desktop notification (through the freedesktop notification service); without a session
  // bus or a notification service nothing is shown and nothing fails.
  virtual void Notify(const QString& summary, const QString& body) = 0;
};

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace lanvik::platform {

enum class MousePointer { Default = 0, Hourglass = 11 };

// How pressing a desktop notification is (the freedesktop urgency levels): a program ended by a
// signal, or one that outlived the wait, is critical.
enum class Urgency { Low = 0, Normal = 1, Critical = 2 };

// A desktop notification: the body is plain text, lines separated by "\n".
struct Notice {
  QString summary;
  QString body;
  Urgency urgency = Urgency::Normal;
};

// What a handler needs of the window engine besides its controls: message boxes, the mouse
// pointer and one pass over pending events.
class Ui {
 public:
  virtual ~Ui() = default;
  // A modal box with the title "Lanvik", the text and one OK button; returns when dismissed.
  virtual void ShowMessage(const QString& text) = 0;
  virtual void SetMousePointer(MousePointer pointer) = 0;
  virtual void DoEvents() = 0;
  // A desktop notification (through the freedesktop notification service). Where none can be
  // shown (no session bus, no service, an error, no answer within a second), the same text is
  // shown in a message box instead. Returns at once, before the service answers.
  virtual void Notify(const Notice& notice) = 0;
  // As the program ends without a window the user may still see (the session ends, the system
  // asks it to end): on standard error and in the system's log.
  virtual void TellWithoutWindow(const QString& text) = 0;
};

}  // namespace lanvik::platform

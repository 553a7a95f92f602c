// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/ui.h"

#include <QString>

#include <memory>

class QTimer;
class QWidget;

namespace lanvik::platform {

// Message boxes, the wait cursor and the event pass of Qt. The wait cursor shows only once a
// wait has lasted 100 ms (while the wait passes events): a quick program does not make the
// pointer flicker, nor pay for changing it twice.
class QtUi : public Ui {
 public:
  explicit QtUi(QWidget* owner = nullptr);
  ~QtUi() override;
  void setOwner(QWidget* owner) { owner_ = owner; }
  // The bus of the notifications, by its connection's name; the session bus when empty.
  void setBusName(const QString& name) { busName_ = name; }

  void ShowMessage(const QString& text) override;
  void SetMousePointer(MousePointer pointer) override;
  void DoEvents() override;
  void Notify(const Notice& notice) override;
  void TellWithoutWindow(const QString& text) override;

 private:
  QWidget* owner_;
  QString busName_;
  bool hourglass_ = false;           // asked for
  std::unique_ptr<QTimer> showing_;  // shows it once the wait has lasted a moment
};

}  // namespace lanvik::platform

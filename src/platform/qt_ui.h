#pragma once

#include "platform/ui.h"

class QWidget;

namespace lanvik::platform {

// Message boxes, the wait cursor and the event pass of Qt.
class QtUi : public Ui {
 public:
  explicit QtUi(QWidget* owner = nullptr) : owner_(owner) {}
  void setOwner(QWidget* owner) { owner_ = owner; }

  void ShowMessage(const QString& text) override;
  void SetMousePointer(MousePointer pointer) override;
  void DoEvents() override;
  void Notify(const QString& summary, const QString& body) override;

 private:
  QWidget* owner_;
  bool hourglass_ = false;
};

}  // namespace lanvik::platform

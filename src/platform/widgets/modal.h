// SPDX-License-Identifier: MIT
#pragma once

class QDialog;
class QWidget;

namespace lanvik::platform {

// Runs a dialog modally until it closes. Tests put a script in its place that works the
// dialog's controls, so no test waits on a modal window.
class ModalRunner {
 public:
  virtual ~ModalRunner() = default;
  virtual void Run(QDialog& dialog) = 0;
};

class QtModalRunner : public ModalRunner {
 public:
  void Run(QDialog& dialog) override;
};

// Gives a window with a fixed border its size in twips, the frame included as far as it is
// known.
void SetFixedFrameSize(QWidget* window, int widthTwips, int heightTwips);

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#include "platform/widgets/modal.h"

#include "platform/widgets/twips.h"

#include <QDialog>

namespace lanvik::platform {

void QtModalRunner::Run(QDialog& dialog) {
  // Blocks in a nested event loop; the result code is dropped here, but stays readable through the
  // dialog's result().
  dialog.exec();
}

void SetFixedFrameSize(QWidget* window, int widthTwips, int heightTwips) {
  const QRect frame = window->frameGeometry();
  // Qt sizes exclude the frame, so its thickness comes off: 406 framed against 400 bare takes 6
  // pixels away. Before the first show the difference is usually 0.
  FixSize(window, {TwipsToPixels(widthTwips) - (frame.width() - window->width()),
                   TwipsToPixels(heightTwips) - (frame.height() - window->height())});
}

}  // namespace lanvik::platform

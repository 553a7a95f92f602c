#include "platform/qt_ui.h"

#include "texts.h"

#include <QApplication>
#include <QMessageBox>

namespace lanvik::platform {

void QtUi::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, texts::kMessageTitle, text, QMessageBox::Ok, owner_);
  box.exec();
}

void QtUi::SetMousePointer(MousePointer pointer) {
  const bool hourglass = pointer == MousePointer::Hourglass;
  if (hourglass == hourglass_) return;
  hourglass_ = hourglass;
  if (hourglass)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void QtUi::DoEvents() {
  QCoreApplication::processEvents();
}

}  // namespace lanvik::platform

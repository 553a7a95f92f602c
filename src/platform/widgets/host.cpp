// SPDX-License-Identifier: MIT
#include "platform/widgets/host.h"

#include "platform/widgets/twips.h"

#include <lanvik/version.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace lanvik::platform {

// Qt resolves /proc/self/exe for this.
QString SystemHost::ProgramDir() const {
  if (!programDir_.isEmpty()) return programDir_;
  return QCoreApplication::applicationDirPath();
}

QSize SystemHost::ScreenSizeTwips() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QSize px = screen ? screen->geometry().size() : QSize(1024, 768);
  return {PixelsToTwips(px.width()), PixelsToTwips(px.height())};
}

Version SystemHost::ProgramVersion() const {
  return {resources::kVersionMajor, resources::kVersionMinor, resources::kVersionRevision};
}

bool SystemHost::PlacesWindows() const {
  return !QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
}

// Leaves the event loop without closing the windows first, so no close event runs.
void SystemHost::End() {
  endAsked_ = true;
  QCoreApplication::exit(0);
}

}  // namespace lanvik::platform

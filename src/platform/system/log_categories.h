// SPDX-License-Identifier: MIT
#pragma once

#include <QLoggingCategory>

namespace lanvik::platform {

// What a user or a bug report needs to see, quiet unless asked for:
// QT_LOGGING_RULES='lanvik.*=true' turns every category on, 'lanvik.spare=true' one of them.
inline const QLoggingCategory& LogSettings() {
  static const QLoggingCategory category("lanvik.settings", QtWarningMsg);
  return category;
}
inline const QLoggingCategory& LogRun() {
  static const QLoggingCategory category("lanvik.run", QtWarningMsg);
  return category;
}
inline const QLoggingCategory& LogSpare() {
  static const QLoggingCategory category("lanvik.spare", QtWarningMsg);
  return category;
}
inline const QLoggingCategory& LogDesktop() {
  static const QLoggingCategory category("lanvik.desktop", QtWarningMsg);
  return category;
}

}  // namespace lanvik::platform

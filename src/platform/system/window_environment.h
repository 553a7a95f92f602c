// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace lanvik::platform {

// Where a window of this environment would appear, and how it would look and speak: the
// display it connects to (the X server and screen, the Wayland socket), resolved so that two
// spellings of one display are one, and every variable that decides Qt's platform plugin,
// scaling, style, theme, fonts, input method and language. Environments are NUL-separated
// NAME=VALUE entries, as in /proc/PID/environ.
//
// The names of the first variable in which a window of `caller` would differ from one of
// `own`, with both values as the window would use them; an empty `name` when the two would
// show the same window.
struct WindowDifference {
  QString name;
  QString own;
  QString caller;
};
[[nodiscard]] WindowDifference DifferenceOfWindows(const QByteArray& own, const QByteArray& caller);

// An environment as far as a window goes: the variables the comparison looks at, looked out of
// it once (a spare compares its own with every caller's).
class WindowEnvironment {
 public:
  explicit WindowEnvironment(const QByteArray& all);

 private:
  friend WindowDifference DifferenceOfWindows(const WindowEnvironment& own,
                                              const WindowEnvironment& caller);
  QMap<QByteArray, QByteArray> values_;
};
[[nodiscard]] WindowDifference DifferenceOfWindows(const WindowEnvironment& own,
                                                   const WindowEnvironment& caller);

}  // namespace lanvik::platform

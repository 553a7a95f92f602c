// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>

class QWidget;

namespace lanvik::platform {

// Gives a window that is about to be shown the startup token of the launch that asked for it,
// as the toolkit does for a window of a fresh process: on X11 the window carries it as
// _NET_STARTUP_ID (the window manager then gives it the focus) and the launch's feedback is
// ended with the startup notification's "remove" message. Elsewhere nothing is done.
void TakeStartupToken(QWidget& window, const QByteArray& token);

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#pragma once

#include <xcb/xcb.h>
#include <QGuiApplication>

namespace lanvik::platform {

// The application's connection to its X server, or null on any other platform. The offscreen
// platform answers as an X11 application too, with a display and no connection.
inline xcb_connection_t* XConnection() {
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

}  // namespace lanvik::platform

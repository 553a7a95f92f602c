// SPDX-License-Identifier: MIT
#include "platform/widgets/startup_token.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace lanvik::platform {
namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  return atom;
}

// The startup notification's message to the root window, 20 bytes a client message, the
// first _NET_STARTUP_INFO_BEGIN and the rest _NET_STARTUP_INFO, ending with its NUL.
void SendRemove(xcb_connection_t* c, xcb_window_t from, xcb_window_t root,
                const QByteArray& token) {
  const QByteArray message = "remove: ID=" + token;
  const xcb_atom_t begin = Atom(c, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = Atom(c, "_NET_STARTUP_INFO");
  const qsizetype length = message.size() + 1;
  for (qsizetype at = 0; at < length; at += 20) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 8;
    event.window = from;
    event.type = at == 0 ? begin : more;
    const qsizetype n = std::min<qsizetype>(20, length - at);
    std::memcpy(event.data.data8, message.constData() + at, static_cast<size_t>(n));
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                   reinterpret_cast<const char*>(&event));
  }
}

}  // namespace

void TakeStartupToken(QWidget& window, const QByteArray& token) {
  if (token.isEmpty()) return;
  auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return;
  xcb_connection_t* c = x11->connection();
  const auto id = static_cast<xcb_window_t>(window.winId());  // made now if not yet
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, Atom(c, "_NET_STARTUP_ID"),
                      Atom(c, "UTF8_STRING"), 8, static_cast<uint32_t>(token.size()),
                      token.constData());
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  if (screen) SendRemove(c, id, screen->root, token);
  xcb_flush(c);
}

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#include "platform/widgets/startup_token.h"

#include "platform/widgets/x_connection.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstring>

namespace lanvik::platform {
namespace {

// The atoms the token is told by, all asked for before the first answer is waited for: one
// round trip to the server, not one each.
enum Name { kStartupId, kUtf8String, kInfoBegin, kInfo, kNames };
std::array<xcb_atom_t, kNames> Atoms(xcb_connection_t* c) {
  static constexpr std::array<const char*, kNames> names{
      "_NET_STARTUP_ID", "UTF8_STRING", "_NET_STARTUP_INFO_BEGIN", "_NET_STARTUP_INFO"};
  std::array<xcb_intern_atom_cookie_t, kNames> asked{};
  for (size_t i = 0; i < names.size(); ++i)
    asked[i] = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(names[i])), names[i]);
  std::array<xcb_atom_t, kNames> atoms{};
  for (size_t i = 0; i < names.size(); ++i) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, asked[i], nullptr);
    atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
  }
  return atoms;
}

// The startup notification's message to the root window, 20 bytes a client message, the
// first _NET_STARTUP_INFO_BEGIN and the rest _NET_STARTUP_INFO, ending with its NUL.
void SendRemove(xcb_connection_t* c, xcb_window_t from, xcb_window_t root, const QByteArray& token,
                xcb_atom_t begin, xcb_atom_t more) {
  const QByteArray message = "remove: ID=" + token;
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
  xcb_connection_t* c = XConnection();
  if (!c) return;
  const auto id = static_cast<xcb_window_t>(window.winId());  // made now if not yet
  const std::array<xcb_atom_t, kNames> atoms = Atoms(c);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, atoms[kStartupId], atoms[kUtf8String], 8,
                      static_cast<uint32_t>(token.size()), token.constData());
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  if (screen) SendRemove(c, id, screen->root, token, atoms[kInfoBegin], atoms[kInfo]);
  xcb_flush(c);
}

}  // namespace lanvik::platform

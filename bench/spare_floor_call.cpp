// SPDX-License-Identifier: MIT
// The floor of a woken spare, its caller's side: `spare_floor_call [ARGS...]` connects to the
// session bus, calls org.lanvik.Lanvik once (arguments ignored, nothing sent along) and ends
// when the answer comes: a D-Bus round trip from a new process, with libdbus alone.
#include <dbus/dbus.h>

#include <cstdio>

int main() {
  DBusConnection* bus = dbus_bus_get_private(DBUS_BUS_SESSION, nullptr);
  if (!bus) {
    std::fprintf(stderr, "spare_floor_call: no session bus\n");
    return 2;
  }
  DBusMessage* call = dbus_message_new_method_call("org.lanvik.Lanvik", "/org/lanvik/Lanvik",
                                                   "org.freedesktop.Application", "Activate");
  dbus_message_set_auto_start(call, FALSE);
  DBusError error;
  dbus_error_init(&error);
  DBusMessage* reply = dbus_connection_send_with_reply_and_block(bus, call, 5000, &error);
  dbus_message_unref(call);
  if (!reply) {
    std::fprintf(stderr, "spare_floor_call: no answer (%s: %s)\n", error.name, error.message);
    dbus_error_free(&error);
    return 1;
  }
  dbus_message_unref(reply);
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
  return 0;
}

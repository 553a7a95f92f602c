// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

namespace lanvik::platform {

// Whether the session bus named by DBUS_SESSION_BUS_ADDRESS takes a connection and then says
// nothing within the patience given, to its handshake or to the first call. A bus that answers,
// refuses or is not there at all is not silent; nor is one this cannot tell (an address that is
// not a local socket).
[[nodiscard]] bool SessionBusIsSilent(std::chrono::milliseconds patience);

// From now on this process goes without a session bus (whatever asks for it finds none at once);
// the programs it launches still get the address of the user's environment.
void GoWithoutSessionBus();

// The environment of a launched program: this process's, with the user's own session bus.
[[nodiscard]] char** ProgramEnvironment();

}  // namespace lanvik::platform

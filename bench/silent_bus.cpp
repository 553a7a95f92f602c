// SPDX-License-Identifier: MIT
// A session bus that takes connections and never answers: `silent_bus SOCKET` listens on the
// Unix socket SOCKET, accepts every connection and holds it open, reading nothing, until it is
// ended.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SOCKET\n", argv[0]);
    return 2;
  }
  const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (std::strlen(argv[1]) >= sizeof address.sun_path) return 2;
  std::strcpy(address.sun_path, argv[1]);
  if (s < 0 || ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s, 64) != 0) {
    std::perror("silent_bus");
    return 2;
  }
  std::vector<int> held;
  for (;;) {
    const int c = ::accept4(s, nullptr, nullptr, SOCK_CLOEXEC);
    if (c >= 0) held.push_back(c);  // accepted, read from by no one, never answered
  }
}

// SPDX-License-Identifier: MIT
// A process that writes a settings file key by key, for the tests that kill it or race it.
// Usage: profile_writer PATH PREFIX KEYS COUNT
// Write n (from 0, COUNT times, or forever when COUNT is negative) sets key PREFIX<n % KEYS>
// of section S to "v<n>", in quotes.
#include "platform/ini/profile.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s PATH PREFIX KEYS COUNT\n", argv[0]);
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  const QString prefix = QString::fromLocal8Bit(argv[2]);
  const long keys = std::atol(argv[3]);
  const long count = std::atol(argv[4]);
  for (long n = 0; count < 0 || n < count; ++n) {
    const QString key = prefix + QString::number(n % keys);
    const QString value = QStringLiteral("\"v%1\"").arg(n);
    if (lanvik::platform::WritePrivateProfileString(u"S", key, value, path) == 0) {
      std::fprintf(stderr, "write %ld failed\n", n);
      return 1;
    }
  }
  return 0;
}

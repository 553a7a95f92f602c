// SPDX-License-Identifier: MIT
// A process that reads a settings file once, for the tests that run it under real limits.
// Usage: profile_probe [--ahead] PATH
// Prints "unreadable" when the file is there but cannot be read, else the value of COMMON's
// key 00; then the peak of its address space in KB (VmPeak), on a line of its own. With
// --ahead, the file is first read ahead, as a start does.
#include "platform/ini/profile.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char** argv) {
  const bool ahead = argc == 3 && QByteArray(argv[1]) == "--ahead";
  if (argc != 2 && !ahead) {
    std::fprintf(stderr, "usage: %s [--ahead] PATH\n", argv[0]);
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[argc - 1]);
  if (ahead) lanvik::platform::ReadProfileAhead(path);
  if (lanvik::platform::ProfileFileUnreadable(path)) {
    std::printf("unreadable\n");
  } else {
    QString value;
    const int n =
        lanvik::platform::GetPrivateProfileString(u"COMMON", u"00", u"", value, 255, path);
    std::printf("%s\n", value.left(n).toLocal8Bit().constData());
  }
  QFile status(QStringLiteral("/proc/self/status"));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmPeak:"))
        std::printf("%s\n", line.mid(7).trimmed().split(' ')[0].constData());
    }
  }
  return 0;
}

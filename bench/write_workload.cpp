// SPDX-License-Identifier: MIT
// Writes the benchmark's settings file: `write_workload PATH EXECUTABLES`.
#include "workload.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PATH EXECUTABLES\n", argv[0]);
    return 2;
  }
  lanvik::bench::WriteSettingsFile(QString::fromLocal8Bit(argv[1]), std::atoi(argv[2]));
  return 0;
}

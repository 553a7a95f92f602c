// SPDX-License-Identifier: MIT
// A process that writes a settings file key by key, as a window does, for the tests that kill it
// or race it.
// Usage: profile_writer PATH PREFIX KEYS COUNT
// Write n (from 0, COUNT times, or forever when COUNT is negative) sets key PREFIX<n % KEYS>
// of section S to "v<n>", in quotes. A write that did not get the folder's lock (another writer
// held it past the lock's limit, as on a loaded machine) is kept, as the window keeps what it
// could not store, and stored first with the next write, in the same replacement of the file;
// what is still kept after the last write is written again until it is stored. Each such failure
// is told on standard error. Any other failure ends the writer with status 1, saying which write
// failed, at which step and why. Status 0: every write is stored.
#include "platform/ini/profile.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using lanvik::platform::KeyWrite;
using lanvik::platform::WriteOutcome;
using lanvik::platform::WriteStep;

const char* StepName(WriteStep step) {
  switch (step) {
    case WriteStep::None:
      return "none";
    case WriteStep::Path:
      return "path";
    case WriteStep::Lock:
      return "lock";
    case WriteStep::Read:
      return "read";
    case WriteStep::Permission:
      return "permission";
    case WriteStep::Encoding:
      return "encoding";
    case WriteStep::Create:
      return "create";
    case WriteStep::Write:
      return "write";
    case WriteStep::Owner:
      return "owner";
    case WriteStep::Flush:
      return "flush";
    case WriteStep::Rename:
      return "rename";
  }
  return "?";
}

// Stores the kept writes and the new one (when given) in one replacement of the file; whether
// they are stored. A failure other than the lock's ends the writer.
bool Store(std::vector<KeyWrite>& kept, long n, const QString& path) {
  const WriteOutcome outcome = lanvik::platform::WriteProfileStrings(kept, path);
  if (outcome.stored()) {
    kept.clear();
    return true;
  }
  std::fprintf(stderr, "write %ld failed at the %s step: %s\n", n, StepName(outcome.failure.step),
               std::strerror(outcome.failure.error));
  if (outcome.failure.step != WriteStep::Lock) std::exit(1);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s PATH PREFIX KEYS COUNT\n", argv[0]);
    return 2;
  }
  const QString path = QString::fromLocal8Bit(argv[1]);
  const QString prefix = QString::fromLocal8Bit(argv[2]);
  const long keys = std::atol(argv[3]);
  const long count = std::atol(argv[4]);
  std::vector<KeyWrite> kept;
  long n = 0;
  for (; count < 0 || n < count; ++n) {
    kept.push_back({QStringLiteral("S"), prefix + QString::number(n % keys),
                    QStringLiteral("\"v%1\"").arg(n)});
    (void)Store(kept, n, path);
  }
  while (!kept.empty()) (void)Store(kept, n - 1, path);
  return 0;
}

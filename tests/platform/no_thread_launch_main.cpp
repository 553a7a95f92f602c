// SPDX-License-Identifier: MIT
// A process that launches programs with its user's process limit reached, for the test that
// runs it as a user of its own: the launch must neither end it nor leave a zombie.
// Usage: no_thread_launch FOLDER
// FOLDER/ends.sh is launched twice with the limit just above this process's threads. The
// first run is waited for; the second is not, and is reaped at the next launch. Exit status
// 0 when everything held, 1 with a line on what did not.
#include "platform/system/os.h"

#include <QFile>
#include <QString>

#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using namespace lanvik::platform;
using namespace std::chrono_literals;

int Threads() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
  }
  return -1;
}

// The limit lets one more process of this user exist, the launched program: no thread more.
bool SetLimit(bool reached) {
  rlimit limit{};
  if (::prlimit(0, RLIMIT_NPROC, nullptr, &limit) != 0) return false;
  limit.rlim_cur = reached ? static_cast<rlim_t>(Threads() + 1) : limit.rlim_max;
  return ::prlimit(0, RLIMIT_NPROC, &limit, nullptr) == 0;
}

bool Unreaped(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

int Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  SetLimit(false);  // the sanitizers' leak check at exit needs a thread of its own
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const QString program = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/ends.sh");
  SystemOs os;

  if (!SetLimit(true)) return Fail("cannot set the limit");
  const Launched waited = os.Launch({program});
  if (!waited.ok()) return Fail("the first launch failed");
  const Handle process = os.OpenProcess(waited.processId);
  if (os.WaitForSingleObject(process, 100s) != WaitResult::Ended)
    return Fail("the wait did not see the end");
  if (os.HowItEnded(process) != ProcessEnd{false, 5}) return Fail("how it ended is not known");
  if (!os.CloseHandle(process)) return Fail("the handle did not close");
  if (Unreaped(waited.processId)) return Fail("the waited program is left as a zombie");

  const Launched left = os.Launch({program});
  if (!left.ok()) return Fail("the second launch failed");
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(left.processId), &info, WEXITED | WNOWAIT) != 0)
    return Fail("the second program cannot be seen to end");
  if (!SetLimit(false)) return Fail("cannot raise the limit");
  const Launched next = os.Launch({QStringLiteral("true")});
  if (!next.ok()) return Fail("the third launch failed");
  if (Unreaped(left.processId)) return Fail("the program not waited for is left as a zombie");
  return 0;
}

// SPDX-License-Identifier: MIT
#include "platform/system/shortage.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace lanvik::platform {
namespace {

// The size of this process's address space, in bytes, from /proc/self/statm (its first field,
// in pages): read with plain system calls, as a signal handler may.
bool AddressSpaceSize(std::size_t& bytes) {
  const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[64];
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  if (n <= 0) return false;
  std::size_t pages = 0;
  bool digits = false;
  for (ssize_t i = 0; i < n && text[i] >= '0' && text[i] <= '9'; ++i, digits = true)
    pages = pages * 10 + static_cast<std::size_t>(text[i] - '0');
  bytes = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return digits;
}

// Kept for the handler, which may make nothing.
char crashMessage[512];
std::size_t crashMessageLength = 0;
struct sigaction before[4];
// GLib ends the program when an allocation fails: with abort(), or with a breakpoint trap for
// an error it logs.
constexpr int kCrashes[4] = {SIGSEGV, SIGBUS, SIGABRT, SIGTRAP};

void OnCrash(int signal) {
  if (AddressSpaceShort()) {
    (void)!::write(STDERR_FILENO, crashMessage, crashMessageLength);
    ::_exit(1);
  }
  // Put back what handled it before; returning runs the faulting instruction again.
  for (int i = 0; i < 4; ++i) {
    if (kCrashes[i] == signal) ::sigaction(signal, &before[i], nullptr);
  }
}

void OnAlarm(int) {
  if (AddressSpaceShort()) {
    (void)!::write(STDERR_FILENO, crashMessage, crashMessageLength);
    ::_exit(1);
  }
  ::alarm(1);
}

}  // namespace

bool AddressSpaceShort(std::size_t margin) {
  rlimit limit{};
  std::size_t size = 0;
  return ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         AddressSpaceSize(size) && size + margin > limit.rlim_cur;
}

bool ProcessesShort(unsigned slack) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  // The kernel counts the tasks (processes and their threads) of the real user id.
  const QByteArray uid = QByteArray::number(::getuid());
  rlim_t tasks = 0;
  const QDir proc(QStringLiteral("/proc"));
  for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (pid.isEmpty() || !pid[0].isDigit()) continue;
    QFile status(proc.filePath(pid) + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly)) continue;
    bool ours = false;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("Uid:")) ours = line.mid(4).trimmed().split('\t').value(0) == uid;
      if (ours && line.startsWith("Threads:")) tasks += line.mid(8).trimmed().toULongLong();
    }
  }
  return tasks + slack > limit.rlim_cur;
}

void SayWhenCrashingShortOfMemory(const QByteArray& message) {
  crashMessageLength = std::min<std::size_t>(message.size(), sizeof crashMessage - 1);
  std::memcpy(crashMessage, message.constData(), crashMessageLength);
  crashMessage[crashMessageLength++] = '\n';
  struct sigaction action {};
  action.sa_handler = OnCrash;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 4; ++i) ::sigaction(kCrashes[i], &action, &before[i]);
}

void EndWhenHangingShortOfMemory(bool on) {
  struct sigaction action {};
  action.sa_handler = on ? OnAlarm : SIG_DFL;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (!on) ::alarm(0);
  ::sigaction(SIGALRM, &action, nullptr);
  if (on) ::alarm(1);
}

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#include "platform/system/end_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace lanvik::platform {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP};

// A signal handler may only touch these: the pipe that wakes the event loop (the "self-pipe":
// a handler can do nothing else safely, and signalfd would need the signals blocked in every
// thread and in every program launched), and what it has heard.
int wakePipe[2] = {-1, -1};
volatile std::sig_atomic_t heardSignal = 0;
std::atomic<bool> installed{false};

void Heard(int signal) {
  if (heardSignal != 0) {
    // The second: the program ends at once, as the signal ends it by default.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    return;
  }
  heardSignal = signal;
  const int saved = errno;
  const char byte = 1;
  (void)!write(wakePipe[1], &byte, 1);  // a full pipe has woken the loop already
  errno = saved;
}

}  // namespace

EndSignals::EndSignals(std::function<void(int)> heard) : heard_(std::move(heard)) {
  if (installed.exchange(true)) return;
  if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    installed = false;
    return;
  }
  heardSignal = 0;
  notifier_ = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::Read);
  struct sigaction action = {};
  action.sa_handler = Heard;
  sigemptyset(&action.sa_mask);
  for (int s : kEndSignals) sigaddset(&action.sa_mask, s);  // never two handlers at once
  action.sa_flags = SA_RESTART;
  for (int s : kEndSignals) sigaction(s, &action, nullptr);
}

EndSignals::~EndSignals() {
  if (!notifier_) return;
  for (int s : kEndSignals) std::signal(s, SIG_DFL);
  delete notifier_;
  close(wakePipe[0]);
  close(wakePipe[1]);
  wakePipe[0] = wakePipe[1] = -1;
  installed = false;
}

void EndSignals::Read() {
  char bytes[16];
  while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
  const int signal = heardSignal;
  if (signal == 0) return;
  // Told once: a second signal ends the program without coming here.
  notifier_->setEnabled(false);
  heard_(signal);
}

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace lanvik::platform {

// Hears the signals that ask a program to end (SIGTERM: a logout, `kill`, a service stop;
// SIGHUP: its terminal or session gone) on the event loop of the thread that makes it: the first
// calls `heard` there, with the signal's number, so that the program can store what it holds
// before it ends. A second one, while the first is being handled or after, ends the program at
// once, as the signal would have. One at a time per process; the destructor puts the default
// dispositions back.
class EndSignals : public QObject {
 public:
  explicit EndSignals(std::function<void(int signal)> heard);
  ~EndSignals() override;
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // False when the signals could not be heard (no pipe, another EndSignals): they end the
  // program at once, as without it.
  [[nodiscard]] bool Listening() const { return notifier_ != nullptr; }

 private:
  void Read();

  std::function<void(int)> heard_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace lanvik::platform

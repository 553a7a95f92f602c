// SPDX-License-Identifier: MIT
#pragma once

#include "platform/widgets/host.h"

namespace lanvik::bench {

// The program folder of a benchmark: where its settings file was written.
class BenchHost : public platform::Host {
 public:
  explicit BenchHost(QString dir) : dir_(std::move(dir)) {}
  QString ProgramDir() const override { return dir_; }
  QSize ScreenSizeTwips() const override { return {28800, 16200}; }
  platform::Version ProgramVersion() const override { return {1, 0, 0}; }
  bool PlacesWindows() const override { return true; }
  void End() override {}

 private:
  QString dir_;
};

}  // namespace lanvik::bench

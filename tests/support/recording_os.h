// SPDX-License-Identifier: MIT
#pragma once

// The real files and processes, with what a test needs to see of them recorded.
#include "platform/system/os.h"

#include <QString>

#include <vector>

namespace lanvik::test {

class RecordingOs : public platform::SystemOs {
 public:
  platform::Handle CreateFile(const QString& path) override {
    created.push_back(path);
    return SystemOs::CreateFile(path);
  }
  bool SetStdHandle(platform::StdHandle which, platform::Handle handle) override {
    if (refuseStdHandles) return false;
    return SystemOs::SetStdHandle(which, handle);
  }
  bool CloseHandle(platform::Handle handle) override {
    closed.push_back(handle);
    return SystemOs::CloseHandle(handle);
  }
  platform::Launched Launch(const platform::LaunchRequest& request) override {
    launches.push_back(request);
    const platform::Launched l = SystemOs::Launch(request);
    lastPid = l.processId;
    if (l.ok()) pids.push_back(l.processId);
    return l;
  }

  std::vector<QString> created;
  std::vector<platform::Handle> closed;
  std::vector<platform::LaunchRequest> launches;
  bool refuseStdHandles = false;  // setting a standard handle fails
  pid_t lastPid = -1;
  std::vector<pid_t> pids;  // of every program started
};

}  // namespace lanvik::test

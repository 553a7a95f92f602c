// SPDX-License-Identifier: MIT
#pragma once

// An environment variable set for a test, and put back as it was (or unset again) when the
// object goes, so that no later test of the same process finds it changed.
#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace lanvik::test {

class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const QByteArray& value) : name_(name) {
    if (qEnvironmentVariableIsSet(name_)) before_ = qgetenv(name_);
    qputenv(name_, value);
  }
  ~ScopedEnvironment() {
    if (before_)
      qputenv(name_, *before_);
    else
      qunsetenv(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<QByteArray> before_;
};

}  // namespace lanvik::test

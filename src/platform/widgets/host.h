// SPDX-License-Identifier: MIT
#pragma once

#include <QSize>
#include <QString>

namespace lanvik::platform {

struct Version {
  int major = 0;
  int minor = 0;
  int revision = 0;
};

// What the program learns about where and what it is.
class Host {
 public:
  virtual ~Host() = default;
  // The folder that holds the running executable.
  [[nodiscard]] virtual QString ProgramDir() const = 0;
  [[nodiscard]] virtual QSize ScreenSizeTwips() const = 0;
  [[nodiscard]] virtual Version ProgramVersion() const = 0;
  // Whether the platform reports and sets where windows stand (Wayland does neither).
  [[nodiscard]] virtual bool PlacesWindows() const = 0;
  // Ends the program at once: every window goes without further events.
  virtual void End() = 0;
};

class SystemHost : public Host {
 public:
  // The `lanvik` command that started this program names its own folder, which is then the
  // program folder wherever this program itself is installed.
  void SetProgramDir(const QString& folder) { programDir_ = folder; }
  QString ProgramDir() const override;
  QSize ScreenSizeTwips() const override;
  Version ProgramVersion() const override;
  bool PlacesWindows() const override;
  void End() override;
  // Whether the program was asked to end: an end asked for while a message was shown before
  // the event loop ran (the missing font's, the settings file's) ended that message's loop
  // alone, and the event loop must then not start.
  bool EndAsked() const { return endAsked_; }

 private:
  QString programDir_;
  bool endAsked_ = false;
};

}  // namespace lanvik::platform

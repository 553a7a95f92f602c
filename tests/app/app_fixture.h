// SPDX-License-Identifier: MIT
#pragma once

// The real main window, offscreen, with its program folder and settings file in a temporary
// folder, and recorders for what would show something or wait on the user.
#include "app/main_window.h"
#include "support/environment.h"
#include "support/files.h"
#include "support/recorded_dialogs.h"
#include "support/recording_ui.h"

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace lanvik::app::test {

class FakeHost : public platform::Host {
 public:
  QString ProgramDir() const override { return dir; }
  QSize ScreenSizeTwips() const override { return screen; }
  platform::Version ProgramVersion() const override { return version; }
  bool PlacesWindows() const override { return placesWindows; }
  void End() override { ++ended; }

  QString dir;
  QSize screen{15360, 11520};  // 1024 × 768 pixels
  platform::Version version{1, 0, 0};
  bool placesWindows = true;
  int ended = 0;
};

// Works each modal dialog with the next script instead of waiting for the user; a dialog
// without a script is closed as the close box would.
class ScriptedModal : public platform::ModalRunner {
 public:
  void Run(QDialog& dialog) override {
    ++runs;
    if (scripts.empty()) return;
    auto script = std::move(scripts.front());
    scripts.pop_front();
    script(dialog);
  }
  std::deque<std::function<void(QDialog&)>> scripts;
  int runs = 0;
};

class AppTest : public ::testing::Test {
 protected:
  AppTest() { host.dir = dir.path(); }

  // A dialog script or a file dialog answer that no dialog took leaves its checks unrun: the
  // test fails rather than pass by accident.
  void TearDown() override {
    EXPECT_TRUE(modal.scripts.empty()) << modal.scripts.size() << " dialog script(s) never ran";
    EXPECT_TRUE(fileDialogs.answers.empty())
        << fileDialogs.answers.size() << " file dialog answer(s) never taken";
  }

  MainWindow& Start() {
    window = std::make_unique<MainWindow>(Services{
        host, os, ui, fileDialogs, modal, platform::kRunTimeLimit, settingsFile, readFolder});
    window->Load();
    return *window;
  }
  QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
  QString IniPath() const { return Path("LANVIK.INI"); }
  QByteArray Ini() const { return lanvik::test::ReadBytes(IniPath()); }
  void WriteIni(const QByteArray& bytes) const { lanvik::test::WriteBytes(IniPath(), bytes); }
  // One section of the settings file, from its header to the next one, blank lines left out.
  QByteArray Section(const QString& name) const {
    const QByteArray all = Ini();
    const qsizetype at = all.indexOf("[" + name.toUtf8() + "]\n");
    if (at < 0) return {};
    const qsizetype end = all.indexOf("\n[", at + 1);
    QByteArray section = all.mid(at, end < 0 ? -1 : end - at + 1);
    while (section.endsWith("\n\n")) section.chop(1);
    return section;
  }

  QTemporaryDir dir;
  // The user's own folders, where a Lanvik that cannot write its program folder keeps its
  // files, are inside the test's folder too, while the test runs.
  lanvik::test::ScopedEnvironment configHome{
      "XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config")))};
  lanvik::test::ScopedEnvironment cacheHome{
      "XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache")))};
  FakeHost host;
  platform::SystemOs os;
  lanvik::test::RecordingUi ui;
  lanvik::test::RecordedDialogs fileDialogs;
  ScriptedModal modal;
  std::unique_ptr<MainWindow> window;
  QString settingsFile;                                            // as named on the command line
  platform::FolderReader readFolder = platform::ProgramsInFolder;  // the folders of PATH
};

}  // namespace lanvik::app::test

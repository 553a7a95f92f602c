// SPDX-License-Identifier: MIT
// A whole run of the real main window, from the key press that asks for it (Enter, delivered to
// the window as the platform delivers a key) to the history written, with the program's own wait
// (which keeps the window's events going); and the floors it is measured against: spawning and
// waiting for the program alone, and the kernel's own wake-up.
#include "app/main_window.h"
#include "bench_host.h"
#include "platform/system/os.h"
#include "platform/widgets/desktop_os.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/modal.h"
#include "platform/widgets/qt_ui.h"
#include "workload.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

using namespace lanvik;

// The real pointer and event pass; a message box would wait for a click that never comes, and
// a run that shows one measures nothing, so it ends the benchmark.
class BenchUi : public platform::QtUi {
 public:
  void ShowMessage(const QString& text) override {
    std::fprintf(stderr, "message box: %s\n", text.toLocal8Bit().constData());
    std::abort();
  }
};

// The program's own system calls, counting the programs started.
class CountingOs : public platform::DesktopOs {
 public:
  platform::Launched Launch(const platform::LaunchRequest& request) override {
    ++launched;
    return DesktopOs::Launch(request);
  }
  benchmark::IterationCount launched = 0;
};

// The main window on a full settings file, its executable list entry `position` being
// /bin/true with STD and ERR set and View unset.
struct Launcher {
  explicit Launcher(int executables) : host(dir.path()) {
    const QString ini = dir.filePath(QStringLiteral("LANVIK.INI"));
    bench::WriteSettingsFile(ini, executables);
    window = std::make_unique<app::MainWindow>(app::Services{host, os, ui, fileDialogs, modal});
    window->Load();
    window->activateWindow();
    (void)QTest::qWaitForWindowActive(window.get());
  }
  void Press() { QTest::keyClick(window->windowHandle(), Qt::Key_Return); }
  void Select(int position) {
    window->cboExec->SetListIndex(position);
    window->chkStdOut->setValue(platform::BoxState::Checked);
    window->chkStdErr->setValue(platform::BoxState::Checked);
    window->chkView->setValue(platform::BoxState::Unchecked);
  }

  QTemporaryDir dir;
  bench::BenchHost host;
  CountingOs os;
  BenchUi ui;
  platform::QtFileDialogs fileDialogs;
  platform::QtModalRunner modal;
  std::unique_ptr<app::MainWindow> window;
};

// The executable that ran last is run again: its flags and histories are stored unchanged.
void BM_WholeRunAgain(benchmark::State& state) {
  Launcher l(static_cast<int>(state.range(0)));
  l.window->cboExec->InsertItem(QStringLiteral("/bin/true"), 0);
  l.Select(0);
  l.window->cboOption->setText(QStringLiteral("-o result.txt"));
  QCoreApplication::processEvents();
  for (auto _ : state) l.Press();
  if (l.os.launched != state.iterations()) state.SkipWithError("a key press ran nothing");
}
BENCHMARK(BM_WholeRunAgain)->Arg(10)->Arg(99)->Arg(1000)->Unit(benchmark::kMillisecond);

// An executable from the middle of the list: the list and its option history are reordered.
void BM_WholeRunFromTheMiddle(benchmark::State& state) {
  Launcher l(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const int position = l.window->cboExec->ListCount() / 2;
    l.window->cboExec->InsertItem(QStringLiteral("/bin/true"), position);
    l.Select(position);
    l.window->cboOption->setText(QStringLiteral("-o result-%1.txt").arg(++i % 7));
    QCoreApplication::processEvents();  // painted, as the user's choice is before the click
    state.ResumeTiming();
    l.Press();
  }
  if (l.os.launched != state.iterations()) state.SkipWithError("a key press ran nothing");
}
BENCHMARK(BM_WholeRunFromTheMiddle)->Arg(10)->Arg(99)->Arg(1000)->Unit(benchmark::kMillisecond);

// The floor: spawning /bin/true and waiting for it, nothing else.
void BM_SpawnAndWaitAlone(benchmark::State& state) {
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  for (auto _ : state) {
    pid_t pid = -1;
    posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
    int status = 0;
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_SpawnAndWaitAlone)->Unit(benchmark::kMillisecond);

// The platform's own launch and wait of /bin/true, as a run makes them (standard input from
// /dev/null, both outputs to files, the signals reset, the program reaped by the reaper), with
// no window and no settings: what a run adds to the spawn itself.
void BM_LaunchAndWaitAlone(benchmark::State& state) {
  QTemporaryDir dir;
  platform::SystemOs os;
  for (auto _ : state) {
    const platform::Handle out = os.CreateFile(dir.filePath(QStringLiteral("out")));
    const platform::Handle err = os.CreateFile(dir.filePath(QStringLiteral("err")));
    (void)os.SetStdHandle(platform::StdHandle::Output, out);
    (void)os.SetStdHandle(platform::StdHandle::Error, err);
    const platform::Launched l = os.Launch({QStringLiteral("/bin/true")});
    const platform::Handle process = os.OpenProcess(l.processId);
    (void)os.WaitForSingleObject(process, platform::kRunTimeLimit);
    (void)os.HowItEnded(process);
    (void)os.CloseHandle(process);
    (void)os.CloseHandle(out);
    (void)os.CloseHandle(err);
  }
}
BENCHMARK(BM_LaunchAndWaitAlone)->Unit(benchmark::kMillisecond);

// From the program's end (it is killed at the start of the clock) to the return of the wait.
void BM_WaitWakeUp(benchmark::State& state) {
  platform::SystemOs os;
  for (auto _ : state) {
    const platform::Launched l = os.Launch({QStringLiteral("sleep 30")});
    const platform::Handle process = os.OpenProcess(l.processId);
    const auto start = std::chrono::steady_clock::now();
    ::kill(l.processId, SIGKILL);
    (void)os.WaitForSingleObject(process, platform::kRunTimeLimit);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    (void)os.CloseHandle(process);
  }
}
BENCHMARK(BM_WaitWakeUp)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Its floor: the same end, waited for by waitpid() itself.
void BM_WaitWakeUpOfWaitpid(benchmark::State& state) {
  char program[] = "/bin/sleep";
  char seconds[] = "30";
  char* argv[] = {program, seconds, nullptr};
  for (auto _ : state) {
    pid_t pid = -1;
    posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
    const auto start = std::chrono::steady_clock::now();
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
}
BENCHMARK(BM_WaitWakeUpOfWaitpid)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// SPDX-License-Identifier: MIT
// A whole run of the real main window, from the key press that asks for it (Enter, delivered to
// the window as the platform delivers a key) to the history written, with the program's own wait
// (which keeps the window's events going); and the floors it is measured against in the same
// iterations: spawning and waiting for the program alone, and the kernel's own wake-up.
#include "app/main_window.h"
#include "bench_host.h"
#include "platform/ini/file_replace.h"
#include "platform/system/os.h"
#include "platform/widgets/desktop_os.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/modal.h"
#include "platform/widgets/qt_ui.h"
#include "workload.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace {

using namespace lanvik;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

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

// The floor of a run: spawning /bin/true and waiting for it, nothing else; its seconds.
double SpawnAndWait() {
  char program[] = "/bin/true";
  char* argv[] = {program, nullptr};
  const auto begin = Clock::now();
  pid_t pid = -1;
  posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
  int status = 0;
  waitpid(pid, &status, 0);
  return Seconds(Clock::now() - begin);
}

// The executable that ran last is run again: its flags and histories are stored unchanged. In
// the same iterations, the spawn and wait alone (the counter "spawn", seconds).
void BM_WholeRunAgain(benchmark::State& state) {
  Launcher l(static_cast<int>(state.range(0)));
  l.window->cboExec->InsertItem(QStringLiteral("/bin/true"), 0);
  l.Select(0);
  l.window->cboOption->setText(QStringLiteral("-o result.txt"));
  QCoreApplication::processEvents();
  double spawn = 0;
  for (auto _ : state) {
    const auto begin = Clock::now();
    l.Press();
    state.SetIterationTime(Seconds(Clock::now() - begin));
    spawn += SpawnAndWait();
  }
  if (l.os.launched != state.iterations()) state.SkipWithError("a key press ran nothing");
  state.counters["spawn"] = benchmark::Counter(spawn, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeRunAgain)
    ->Arg(10)
    ->Arg(99)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// An executable from the middle of the list: the list and its option history are reordered. In
// the same iterations, its floor: the spawn and wait alone ("spawn") and the replacement of the
// file as the run's one write replaces it, the same bytes flushed and renamed over it
// ("replace"), in seconds.
void BM_WholeRunFromTheMiddle(benchmark::State& state) {
  Launcher l(static_cast<int>(state.range(0)));
  const QByteArray target = QFile::encodeName(l.window->IniPath());
  int i = 0;
  double spawn = 0, replace = 0;
  for (auto _ : state) {
    const int position = l.window->cboExec->ListCount() / 2;
    l.window->cboExec->InsertItem(QStringLiteral("/bin/true"), position);
    l.Select(position);
    l.window->cboOption->setText(QStringLiteral("-o result-%1.txt").arg(++i % 7));
    QCoreApplication::processEvents();  // painted, as the user's choice is before the click
    auto begin = Clock::now();
    l.Press();
    state.SetIterationTime(Seconds(Clock::now() - begin));
    spawn += SpawnAndWait();
    QFile f(l.window->IniPath());
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    f.close();
    begin = Clock::now();
    struct stat old {
    }, replaced{};
    ::stat(target.constData(), &old);
    platform::NewFile replacement(target, bytes, &old);
    benchmark::DoNotOptimize(replacement.PutInPlace(replaced));
    replace += Seconds(Clock::now() - begin);
  }
  if (l.os.launched != state.iterations()) state.SkipWithError("a key press ran nothing");
  state.counters["spawn"] = benchmark::Counter(spawn, benchmark::Counter::kAvgIterations);
  state.counters["replace"] = benchmark::Counter(replace, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeRunFromTheMiddle)
    ->Arg(10)
    ->Arg(99)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The platform's own launch and wait of /bin/true, as a run makes them (standard input from
// /dev/null, both outputs to files, the signals reset, the program reaped by the reaper), with
// no window and no settings: what a run adds to the spawn itself ("spawn", in the same
// iterations).
void BM_LaunchAndWaitAlone(benchmark::State& state) {
  QTemporaryDir dir;
  platform::SystemOs os;
  double spawn = 0;
  for (auto _ : state) {
    const auto begin = Clock::now();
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
    state.SetIterationTime(Seconds(Clock::now() - begin));
    spawn += SpawnAndWait();
  }
  state.counters["spawn"] = benchmark::Counter(spawn, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LaunchAndWaitAlone)->UseManualTime()->Unit(benchmark::kMillisecond);

// From the program's end (it is killed at the start of the clock) to the return of the wait;
// in the same iterations its floor, the same end waited for by waitpid() itself ("waitpid",
// seconds).
void BM_WaitWakeUp(benchmark::State& state) {
  platform::SystemOs os;
  char program[] = "/bin/sleep";
  char seconds[] = "30";
  char* argv[] = {program, seconds, nullptr};
  double waited = 0;
  for (auto _ : state) {
    const platform::Launched l = os.Launch({QStringLiteral("sleep 30")});
    const platform::Handle process = os.OpenProcess(l.processId);
    auto begin = Clock::now();
    ::kill(l.processId, SIGKILL);
    (void)os.WaitForSingleObject(process, platform::kRunTimeLimit);
    state.SetIterationTime(Seconds(Clock::now() - begin));
    (void)os.CloseHandle(process);

    pid_t pid = -1;
    posix_spawn(&pid, program, nullptr, nullptr, argv, environ);
    begin = Clock::now();
    ::kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    waited += Seconds(Clock::now() - begin);
  }
  state.counters["waitpid"] = benchmark::Counter(waited, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WaitWakeUp)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

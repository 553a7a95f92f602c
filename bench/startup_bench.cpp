// SPDX-License-Identifier: MIT
// Start-up in the process: the main window created on a full settings file and shown until its
// first paint, with the first executable loaded; beside a bare window with the same controls.
#include "app/main_window.h"
#include "bare_window.h"
#include "bench_host.h"
#include "page_cache.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/modal.h"
#include "platform/widgets/qt_ui.h"
#include "workload.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>

namespace {

using namespace lanvik;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Each start reads and parses the file as a new process does: it finds the file in a program
// folder of its own, made before it, whose file the process-wide cache of the files read has
// never seen, and which is not in the page cache (written back and dropped), so that it is read
// from the disk. (A file it has seen, given another time, would be read again but not parsed,
// its bytes being the same.) Qt is up already, its fonts and style loaded: the whole processes
// of bench/run.sh are the start a user sees. In the same iterations, the bare window with the
// same controls is made and shown, its time kept as the counter "bare" (seconds).
void BM_StartupInTheProcess(benchmark::State& state) {
  QTemporaryDir dir;
  const QString first = dir.filePath(QStringLiteral("LANVIK.INI"));
  bench::WriteSettingsFile(first, static_cast<int>(state.range(0)));
  int start = 0;
  platform::SystemOs os;
  platform::QtUi ui;
  platform::QtFileDialogs fileDialogs;
  platform::QtModalRunner modal;
  double bare = 0;
  for (auto _ : state) {
    const QString folder = dir.filePath(QString::number(++start));
    const QString path = folder + QStringLiteral("/LANVIK.INI");
    if (!QDir().mkpath(folder) || !QFile::copy(first, path))
      state.SkipWithError("cannot copy the settings file");
    // An hour old, as the file of a start that is not being written.
    const timespec hourAgo{std::time(nullptr) - 3600, 0};
    const timespec times[2] = {hourAgo, hourAgo};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    if (!bench::DropFromPageCache(QFile::encodeName(path).constData()))
      state.SkipWithError("the settings file stays in the page cache");
    bench::BenchHost host(folder);
    auto begin = Clock::now();
    {
      app::MainWindow window(app::Services{host, os, ui, fileDialogs, modal});
      window.Load();  // shows it
      bench::ShowUntilPainted(window);
      benchmark::DoNotOptimize(window.cboOption->text());
      state.SetIterationTime(Seconds(Clock::now() - begin));
    }
    begin = Clock::now();
    {
      bench::BareWindow window;
      bench::ShowUntilPainted(window);
    }
    bare += Seconds(Clock::now() - begin);
  }
  state.counters["bare"] = benchmark::Counter(bare, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartupInTheProcess)
    ->Arg(10)
    ->Arg(99)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

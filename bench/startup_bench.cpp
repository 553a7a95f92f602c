// SPDX-License-Identifier: MIT
// Start-up: the main window created on a full settings file and shown until its first paint,
// with the first executable loaded; next to a bare window with the same controls.
#include "app/main_window.h"
#include "bare_window.h"
#include "bench_host.h"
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

#include <ctime>

namespace {

using namespace lanvik;

// Each start reads and parses the file cold, as a new process does: it finds the file in a
// program folder of its own, made before it, whose file the process-wide cache of the files
// read has never seen. (A file it has seen, given another time, would be read again but not
// parsed, its bytes being the same.)
void BM_StartupMainWindow(benchmark::State& state) {
  QTemporaryDir dir;
  const QString first = dir.filePath(QStringLiteral("LANVIK.INI"));
  bench::WriteSettingsFile(first, static_cast<int>(state.range(0)));
  int start = 0;
  platform::SystemOs os;
  platform::QtUi ui;
  platform::QtFileDialogs fileDialogs;
  platform::QtModalRunner modal;
  for (auto _ : state) {
    state.PauseTiming();
    const QString folder = dir.filePath(QString::number(++start));
    const QString path = folder + QStringLiteral("/LANVIK.INI");
    if (!QDir().mkpath(folder) || !QFile::copy(first, path))
      state.SkipWithError("cannot copy the settings file");
    // An hour old, as the file of a start that is not being written.
    const timespec hourAgo{std::time(nullptr) - 3600, 0};
    const timespec times[2] = {hourAgo, hourAgo};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    bench::BenchHost host(folder);
    state.ResumeTiming();
    app::MainWindow window(app::Services{host, os, ui, fileDialogs, modal});
    window.Load();  // shows it
    bench::ShowUntilPainted(window);
    benchmark::DoNotOptimize(window.cboOption->text());
  }
}
BENCHMARK(BM_StartupMainWindow)->Arg(10)->Arg(99)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_StartupBareWindow(benchmark::State& state) {
  for (auto _ : state) {
    bench::BareWindow window;
    bench::ShowUntilPainted(window);
  }
}
BENCHMARK(BM_StartupBareWindow)->Unit(benchmark::kMillisecond);

}  // namespace

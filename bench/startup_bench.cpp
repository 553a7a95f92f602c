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
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace {

using namespace lanvik;

// Each start reads the file cold, as a new process does: the file is given another old time
// before it, so the process-wide cache of the files read cannot prove it unchanged.
void BM_StartupMainWindow(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("LANVIK.INI"));
  bench::WriteSettingsFile(path, static_cast<int>(state.range(0)));
  const QByteArray name = QFile::encodeName(path);
  timespec stamp{};
  ::clock_gettime(CLOCK_REALTIME, &stamp);
  stamp.tv_sec -= 3600;
  bench::BenchHost host(dir.path());
  platform::SystemOs os;
  platform::QtUi ui;
  platform::QtFileDialogs fileDialogs;
  platform::QtModalRunner modal;
  for (auto _ : state) {
    state.PauseTiming();
    ++stamp.tv_sec;
    const timespec times[2] = {stamp, stamp};
    ::utimensat(AT_FDCWD, name.constData(), times, 0);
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

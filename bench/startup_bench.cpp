// Start-up: the main window created on a full settings file and shown until its first paint,
// with the first executable loaded; next to a bare window with the same controls.
#include "app/main_window.h"
#include "bare_window.h"
#include "bench_host.h"
#include "platform/file_dialog.h"
#include "platform/modal.h"
#include "platform/qt_ui.h"
#include "workload.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace lanvik;

void BM_StartupMainWindow(benchmark::State& state) {
  QTemporaryDir dir;
  bench::WriteSettingsFile(dir.filePath(QStringLiteral("LANVIK.INI")),
                           static_cast<int>(state.range(0)));
  bench::BenchHost host(dir.path());
  platform::SystemOs os;
  platform::QtUi ui;
  platform::QtFileDialogs fileDialogs;
  platform::QtModalRunner modal;
  for (auto _ : state) {
    settings::Globals globals;
    app::MainWindow window(globals, app::Services{host, os, ui, fileDialogs, modal});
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

// One whole start-up as a process, for wall time and peak memory: `startup_probe main DIR`
// starts Lanvik's main window on the settings file in DIR, `startup_probe bare` the bare window;
// either ends at its first paint.
#include "app/main_window.h"
#include "bare_window.h"
#include "bench_host.h"
#include "platform/file_dialog.h"
#include "platform/modal.h"
#include "platform/qt_ui.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "main") == 0 && argc < 3)) {
    std::fprintf(stderr, "usage: %s main DIR | bare\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  if (std::strcmp(argv[1], "bare") == 0) {
    lanvik::bench::BareWindow window;
    lanvik::bench::ShowUntilPainted(window);
    return 0;
  }
  using namespace lanvik;
  bench::BenchHost host(QString::fromLocal8Bit(argv[2]));
  platform::SystemOs os;
  platform::QtUi ui;
  platform::QtFileDialogs fileDialogs;
  platform::QtModalRunner modal;
  settings::Globals globals;
  app::MainWindow window(globals, app::Services{host, os, ui, fileDialogs, modal});
  window.Load();
  bench::ShowUntilPainted(window);
  return 0;
}

// SPDX-License-Identifier: MIT
// One whole start-up of the program as a process, for wall time, peak memory and instructions,
// ending at the end of the window's first paint: `startup_probe main --settings FILE` is the
// program's own start (its icon, its translator, its window on whatever platform is chosen, xcb
// under Xvfb in bench/run.sh); `startup_probe fonts --settings FILE` prints the point sizes the
// main window's captions are fitted to on this machine, for the bare window (startup_bare).
// Copied under the name `lanvik-qt` (beside a copy of the `lanvik` command, which then starts it
// as it starts the window program), it is the program's own start with lanvik-qt's options.
#include "app/start.h"
#include "bus_sent.h"
#include "first_paint.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

int main(int argc, char** argv) {
  const std::string_view self = argv[0];
  if (self.size() >= 10 && self.substr(self.size() - 10) == "/lanvik-qt") {
    // A spare's answer to its caller is sent by the bus connection's thread: it must leave
    // before the end.
    const bool spare = std::any_of(argv + 1, argv + argc,
                                   [](const char* a) { return std::strcmp(a, "--spare") == 0; });
    return lanvik::app::Start(argc, argv, [spare](QWidget& w) {
      if (spare)
        lanvik::bench::EndAfterFirstPaint(w, lanvik::bench::WaitUntilSentOnTheBus);
      else
        lanvik::bench::EndAfterFirstPaint(w);
    });
  }
  const bool main = argc >= 2 && std::strcmp(argv[1], "main") == 0;
  const bool fonts = argc >= 2 && std::strcmp(argv[1], "fonts") == 0;
  if (!main && !fonts) {
    std::fprintf(stderr, "usage: %s main|fonts [lanvik's options]\n", argv[0]);
    return 2;
  }
  // The program sees its own name and the options after "main".
  argv[1] = argv[0];
  int count = argc - 1;
  return lanvik::app::Start(count, argv + 1, [fonts](QWidget& window) {
    if (!fonts) {
      lanvik::bench::EndAfterFirstPaint(window);
      return;
    }
    const double standard = QApplication::font("QPushButton").pointSizeF();
    for (const QPushButton* b : window.findChildren<QPushButton*>()) {
      if (b->font().pointSizeF() != standard)
        std::printf("%s=%g\n", b->text().toLocal8Bit().constData(), b->font().pointSizeF());
    }
    std::fflush(stdout);
    std::_Exit(0);
  });
}

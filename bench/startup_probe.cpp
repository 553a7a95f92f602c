// One whole start-up as a process, for wall time, peak memory and instructions, ending at the
// end of the window's first paint: `startup_probe main --settings FILE` is the program's own
// start (its icon, its translator, its window on whatever platform is chosen, xcb under Xvfb in
// bench/run.sh); `startup_probe bare` is the bare window with the same controls.
#include "app/start.h"
#include "bare_window.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Ends the process once the window's first paint is done (the children are painted after the
// window itself, and its backing store flushed, before a queued call runs).
class EndAfterFirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint && !ending_) {
      ending_ = true;
      QMetaObject::invokeMethod(
          qApp, [] { std::_Exit(0); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  bool ending_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (std::strcmp(argv[1], "main") != 0 && std::strcmp(argv[1], "bare") != 0)) {
    std::fprintf(stderr, "usage: %s main [lanvik's options] | bare\n", argv[0]);
    return 2;
  }
  static EndAfterFirstPaint ending;
  if (std::strcmp(argv[1], "bare") == 0) {
    QApplication app(argc, argv);
    lanvik::bench::BareWindow window;
    window.installEventFilter(&ending);
    window.show();
    return QApplication::exec();
  }
  // The program sees its own name and the options after "main".
  argv[1] = argv[0];
  int count = argc - 1;
  return lanvik::app::Start(count, argv + 1,
                            [](QWidget& window) { window.installEventFilter(&ending); });
}

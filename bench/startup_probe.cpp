// One whole start-up as a process, for wall time, peak memory and instructions, ending at the
// end of the window's first paint: `startup_probe main --settings FILE` is the program's own
// start (its icon, its translator, its window on whatever platform is chosen, xcb under Xvfb in
// bench/run.sh); `startup_probe bare [CAPTION=POINTS...]` is the bare window with the same
// controls, its buttons' fonts as `startup_probe fonts --settings FILE` prints them: the point
// sizes the main window's captions are fitted to on this machine.
#include "app/start.h"
#include "bare_window.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QMetaObject>
#include <QPushButton>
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
  const bool main = argc >= 2 && std::strcmp(argv[1], "main") == 0;
  const bool fonts = argc >= 2 && std::strcmp(argv[1], "fonts") == 0;
  if (argc < 2 || (!main && !fonts && std::strcmp(argv[1], "bare") != 0)) {
    std::fprintf(stderr, "usage: %s main|fonts [lanvik's options] | bare [CAPTION=POINTS...]\n",
                 argv[0]);
    return 2;
  }
  static EndAfterFirstPaint ending;
  if (!main && !fonts) {
    QApplication app(argc, argv);
    QHash<QString, double> points;
    for (int i = 2; i < argc; ++i) {
      const QString pair = QString::fromLocal8Bit(argv[i]);
      const qsizetype eq = pair.lastIndexOf(u'=');
      points.insert(pair.left(eq), pair.mid(eq + 1).toDouble());
    }
    lanvik::bench::BareWindow window(points);
    window.installEventFilter(&ending);
    window.show();
    return QApplication::exec();
  }
  // The program sees its own name and the options after "main".
  argv[1] = argv[0];
  int count = argc - 1;
  return lanvik::app::Start(count, argv + 1, [fonts](QWidget& window) {
    if (!fonts) {
      window.installEventFilter(&ending);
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

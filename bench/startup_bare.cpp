// SPDX-License-Identifier: MIT
// The floor of a whole start-up as a process: `startup_bare [CAPTION=POINTS...]` shows the bare
// window with the main window's controls (its buttons' fonts as `startup_probe fonts` prints
// them) and ends at the end of its first paint. A program of its own, with Qt's libraries
// alone: what Lanvik's own libraries cost to load counts as Lanvik's.
#include "bare_window.h"
#include "first_paint.h"

#include <QApplication>
#include <QHash>
#include <QString>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QHash<QString, double> points;
  for (int i = 1; i < argc; ++i) {
    const QString pair = QString::fromLocal8Bit(argv[i]);
    const qsizetype eq = pair.lastIndexOf(u'=');
    points.insert(pair.left(eq), pair.mid(eq + 1).toDouble());
  }
  lanvik::bench::BareWindow window(points);
  lanvik::bench::EndAfterFirstPaint(window);
  window.show();
  return QApplication::exec();
}

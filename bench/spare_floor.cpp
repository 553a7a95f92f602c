// SPDX-License-Identifier: MIT
// The floor of a woken spare, its window side: `spare_floor [CAPTION=POINTS...]` makes the bare
// window with the main window's controls (its buttons' fonts as `startup_probe fonts` prints
// them), makes it ready as a spare makes its window ready (native surface, style, one paint off
// the screen), takes org.lanvik.Lanvik on the session bus and waits. Called (any method), it
// answers at once, then maps its window and ends at the end of the first paint. With
// spare_floor_call it is what any spare must pay: a D-Bus round trip from a new process, and
// mapping and painting a window that exists already in another process.
#include "bare_window.h"
#include "bus_sent.h"
#include "first_paint.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QHash>
#include <QMetaObject>
#include <QPixmap>
#include <QString>

#include <cstdio>

namespace {

class Floor : public QDBusVirtualObject {
 public:
  explicit Floor(QWidget& window) : window_(window) {}
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (woken_) return false;
    woken_ = true;
    connection.send(message.createReply());
    QMetaObject::invokeMethod(
        &window_,
        [this] {
          lanvik::bench::EndAfterFirstPaint(window_, lanvik::bench::WaitUntilSentOnTheBus);
          window_.show();
        },
        Qt::QueuedConnection);
    return true;
  }

 private:
  QWidget& window_;
  bool woken_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QHash<QString, double> points;
  for (int i = 1; i < argc; ++i) {
    const QString pair = QString::fromLocal8Bit(argv[i]);
    const qsizetype eq = pair.lastIndexOf(u'=');
    points.insert(pair.left(eq), pair.mid(eq + 1).toDouble());
  }
  lanvik::bench::BareWindow window(points);
  window.ensurePolished();
  (void)window.winId();
  QPixmap offScreen(window.size());
  window.render(&offScreen);
  Floor floor(window);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerVirtualObject(QStringLiteral("/org/lanvik/Lanvik"), &floor) ||
      !bus.registerService(QStringLiteral("org.lanvik.Lanvik"))) {
    std::fprintf(stderr, "spare_floor: cannot take org.lanvik.Lanvik\n");
    return 2;
  }
  return QApplication::exec();
}

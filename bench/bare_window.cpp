// SPDX-License-Identifier: MIT
#include "bare_window.h"

#include "workload.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace lanvik::bench {
namespace {

// Twips at 96 dpi, as the main window places its controls.
QRect At(int l, int t, int w, int h) {
  // An inch is 1440 twips, so at 96 dpi a pixel is 15 of them: a width of 1215 becomes 81.
  return {l / 15, t / 15, w / 15, h / 15};
}

QFont Gothic(double points) {
  QFont f;
  // Families are tried in order, the generic monospace last, for machines with none of the named
  // fonts.
  f.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                 QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"),
                 QStringLiteral("monospace")});
  f.setPointSizeF(points);
  return f;
}

class PaintWatcher : public QObject {
 public:
  bool painted = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    // Set before the window handles the event; the base class's false then lets the paint go on to
    // it.
    if (e->type() == QEvent::Paint) painted = true;
    return QObject::eventFilter(o, e);
  }
};

}  // namespace

BareWindow::BareWindow(const QHash<QString, double>& buttonPoints) {
  const auto label = [&](const char* text, QRect r) {
    // The window, as parent, owns and deletes each control made by these helpers.
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setGeometry(r);
    l->setFont(Gothic(9.75));
  };
  const auto button = [&](const char* text, QRect r) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setGeometry(r);
    // The key is the whole caption, ampersand and full- or half-width brackets included; without
    // an exact match the button keeps its default font.
    if (const auto points = buttonPoints.constFind(b->text()); points != buttonPoints.cend()) {
      QFont f = b->font();
      f.setPointSizeF(*points);
      b->setFont(f);
    }
  };
  const auto box = [&](const char* text, QRect r) {
    auto* c = new QCheckBox(QString::fromUtf8(text), this);
    c->setGeometry(r);
    c->setTristate(true);
    c->setFont(Gothic(9.75));
  };
  const auto combo = [&](bool editable, QRect r, const QString& text) {
    auto* c = new QComboBox(this);
    c->setEditable(editable);
    c->setGeometry(r);
    c->setFont(Gothic(11.25));
    // The first item added to an empty combo box becomes the current one, so the text shows
    // without being selected.
    c->addItem(text);
    c->setToolTip(text);
  };
  label("実行ファイル", At(120, 120, 1215, 255));
  button("追加（&A）", At(2040, 60, 855, 315));
  button("修正(&M)", At(3000, 60, 855, 315));
  combo(false, At(120, 420, 3795, 345), ExecutableText(0));
  box("COM", At(120, 780, 675, 315));
  box("STD", At(900, 780, 615, 315));
  box("ERR", At(1620, 780, 615, 315));
  box("View", At(2340, 780, 735, 315));
  box("LFN", At(3120, 780, 915, 315));
  label("オプション", At(120, 1200, 975, 255));
  button("参照（&O）", At(3000, 1140, 855, 315));
  combo(true, At(120, 1500, 3795, 345), OptionText(0, 0));
  button("実行(&G)", At(1080, 1980, 855, 315));
  button("設定（&S）", At(2040, 1980, 855, 315));
  button("終了（&Q）", At(3000, 1980, 855, 315));
  // Integer division drops the remainder: 266 by 184 pixels, from 184.67.
  resize(3990 / 15, 2770 / 15);
  setWindowTitle(QStringLiteral("Lanvik 1.00"));
}

void ShowUntilPainted(QWidget& window) {
  PaintWatcher watcher;
  // Installed before show(), so that a paint during it is not missed.
  window.installEventFilter(&watcher);
  window.show();
  // processEvents() does not wait for events, so the cap counts passes, not time; after 10000
  // without a paint the function returns anyway.
  for (int i = 0; i < 10000 && !watcher.painted; ++i) QCoreApplication::processEvents();
  window.removeEventFilter(&watcher);
}

}  // namespace lanvik::bench

// SPDX-License-Identifier: MIT
// Every caption of the three windows fits its control at the designed size, in both languages,
// rendered and measured: a caption cut by its control's edge draws less ink than the same caption
// in a wider control. The tests run with the fonts the package depends on and again with only
// the fallback fonts (no Japanese font), each at the screen's scale of 1 and of 2 (ctest).
#include "app/app_fixture.h"
#include "dialogs/add_exec_dialog.h"
#include "dialogs/settings_dialog.h"
#include "platform/system/language.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include <memory>

namespace lanvik::app {
namespace {

using dialogs::AddExecDialog;
using dialogs::SettingsDialog;
using platform::Language;

// A plain control of the same kind, caption and font (the fitted one), without the program's
// own handling, at a size.
std::unique_ptr<QWidget> Copy(const QWidget& control, const QString& caption, QSize size) {
  std::unique_ptr<QWidget> copy;
  if (const auto* b = qobject_cast<const QPushButton*>(&control)) {
    auto button = std::make_unique<QPushButton>(caption);
    button->setDefault(b->isDefault());
    copy = std::move(button);
  } else if (qobject_cast<const QCheckBox*>(&control)) {
    copy = std::make_unique<QCheckBox>(caption);
  } else {
    auto label = std::make_unique<QLabel>(caption);
    label->setAlignment(qobject_cast<const QLabel*>(&control)->alignment());
    copy = std::move(label);
  }
  copy->setFont(control.font());
  copy->resize(size);
  return copy;
}

QString CaptionOf(const QWidget& control) {
  if (const auto* b = qobject_cast<const QAbstractButton*>(&control)) return b->text();
  return qobject_cast<const QLabel*>(&control)->text();
}

// Where the caption puts ink: the pixels in which the control differs from itself without it.
QRect Ink(const QWidget& control, QSize size) {
  const QImage with = Copy(control, CaptionOf(control), size)->grab().toImage();
  const QImage without = Copy(control, QString(), size)->grab().toImage();
  QRect ink;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x)
      if (with.pixel(x, y) != without.pixel(x, y)) ink |= QRect(x, y, 1, 1);
  return ink;
}

// A caption fits when it draws, in its control, all the ink it draws in one much wider, and keeps
// off the control's edges.
void ExpectCaptionsFit(const QWidget& window) {
  int measured = 0;
  for (const QWidget* c : window.findChildren<QWidget*>()) {
    if (!qobject_cast<const QAbstractButton*>(c) && !qobject_cast<const QLabel*>(c)) continue;
    const QRect inside = Ink(*c, c->size());
    const QRect wide = Ink(*c, c->size() + QSize(400, 0));
    const QString name = QString::fromLatin1(c->metaObject()->className()) + u' ' + CaptionOf(*c);
    ASSERT_FALSE(inside.isEmpty()) << name.toStdString() << ": no caption drawn";
    EXPECT_EQ(inside.width(), wide.width())
        << name.toStdString() << " (" << c->font().pointSizeF() << " pt) is cut to "
        << inside.width() << " of its " << wide.width() << " device pixels";
    const qreal scale = c->devicePixelRatioF();
    if (!qobject_cast<const QLabel*>(c)) EXPECT_GT(inside.left(), 0) << name.toStdString();
    EXPECT_LT(inside.right(), qRound(c->width() * scale) - 1) << name.toStdString();
    ++measured;
  }
  EXPECT_GT(measured, 0);
}

class CaptionsFit : public test::AppTest, public ::testing::WithParamInterface<Language> {
 protected:
  const platform::InterfaceTexts texts_{GetParam()};
  template <typename Dialog>
  void Then(std::function<void(Dialog&)> script) {
    modal.scripts.push_back([script](QDialog& d) { script(static_cast<Dialog&>(d)); });
  }
};

TEST_P(CaptionsFit, InEveryWindow) {
  // The fonts are what the test was started with: the package's (a Japanese one among them),
  // or the fallback fonts alone.
  const bool japaneseFont = !QFontDatabase::families(QFontDatabase::Japanese).isEmpty();
  const QByteArray expected = qgetenv("LANVIK_TEST_JAPANESE_FONT");
  if (!expected.isEmpty()) ASSERT_EQ(japaneseFont, expected == "1");
  WriteIni("[COMMON]\n00=\"/bin/ls\"\n");
  MainWindow& w = Start();
  ExpectCaptionsFit(w);
  Then<AddExecDialog>([](AddExecDialog& d) { ExpectCaptionsFit(d); });
  w.cmdExec->click();
  Then<SettingsDialog>([](SettingsDialog& d) { ExpectCaptionsFit(d); });
  w.cmdSet->click();
  EXPECT_EQ(modal.runs, 2);
}

INSTANTIATE_TEST_SUITE_P(Languages, CaptionsFit,
                         ::testing::Values(Language::Japanese, Language::English),
                         [](const ::testing::TestParamInfo<Language>& info) {
                           return info.param == Language::English ? "English" : "Japanese";
                         });

}  // namespace
}  // namespace lanvik::app

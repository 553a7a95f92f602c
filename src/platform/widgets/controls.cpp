// SPDX-License-Identifier: MIT
#include "platform/widgets/controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleOptionButton>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace lanvik::platform {
namespace {

// Hears Shift+Delete in a combo's open list and names the highlighted entry.
class ForgetKey : public QObject {
 public:
  ForgetKey(QComboBox* combo, std::function<void(int)> forget)
      : QObject(combo), combo_(combo), forget_(std::move(forget)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ShiftModifier) {
        const int index = combo_->view()->currentIndex().row();
        if (index >= 0) forget_(index);
        // The open list is laid out again for the entries left, or closed when none is.
        if (combo_->view()->isVisible()) {
          if (combo_->count() > 0)
            combo_->showPopup();
          else
            combo_->hidePopup();
        }
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QComboBox* combo_;
  std::function<void(int)> forget_;
};

void HearForgetKey(QComboBox* combo, std::function<void(int)> forget) {
  combo->view()->installEventFilter(new ForgetKey(combo, std::move(forget)));
}

// Qt opens the list as wide as the field: long entries that differ only far along (paths in the
// same deep folder) would read the same. The list gets the width of its longest entry, bounded
// by the screen; what is wider still is cut in the middle.
void FitOpenList(QComboBox* combo) {
  QAbstractItemView* view = combo->view();
  view->setTextElideMode(Qt::ElideMiddle);
  int widest =
      view->sizeHintForColumn(0) + 2 * view->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  if (combo->count() > combo->maxVisibleItems())
    widest += view->verticalScrollBar()->sizeHint().width();
  constexpr int kScreenMargin = 8;  // the list's own frame, inside the screen
  const QScreen* screen = combo->screen();
  const int room = screen ? screen->availableGeometry().width() - kScreenMargin : widest;
  view->setMinimumWidth(std::min(widest, room));
}

}  // namespace

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
  setTristate(true);
  connect(this, &QCheckBox::stateChanged, this, &CheckBox::Click);
}

BoxState CheckBox::value() const {
  switch (checkState()) {
    case Qt::Checked:
      return BoxState::Checked;
    case Qt::PartiallyChecked:
      return BoxState::Greyed;
    case Qt::Unchecked:
      break;
  }
  return BoxState::Unchecked;
}

void CheckBox::setValue(BoxState state) {
  setCheckState(state == BoxState::Checked  ? Qt::Checked
                : state == BoxState::Greyed ? Qt::PartiallyChecked
                                            : Qt::Unchecked);
}

void CheckBox::nextCheckState() {
  setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Qt's accessible Toggle calls toggle(), which takes a greyed box (checked underneath) to
// unchecked; a click takes it to checked. setValue does not come here.
void CheckBox::checkStateSet() {
  if (checkState() == Qt::PartiallyChecked) {
    setCheckState(Qt::Checked);
    return;
  }
  QCheckBox::checkStateSet();
}

void NameForScreenReaders(QComboBox* combo, const QString& name) {
  combo->setAccessibleName(name);
  combo->view()->setAccessibleName(name);
  if (combo->lineEdit()) combo->lineEdit()->setAccessibleName(name);
}

DropDownList::DropDownList(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  connect(this, &QComboBox::activated, this, &DropDownList::Click);
  HearForgetKey(this, [this](int index) { emit Forget(index); });
}

void DropDownList::showPopup() {
  FitOpenList(this);
  QComboBox::showPopup();
}

QString DropDownList::text() const {
  return currentIndex() < 0 ? QString() : currentText();
}

void DropDownList::InsertItem(const QString& item, int index) {
  InsertItems(index < 0 ? count() : index, {item});
}

void DropDownList::AppendItems(const QStringList& items) {
  InsertItems(count(), items);
}

void DropDownList::InsertItems(int index, const QStringList& items) {
  const QSignalBlocker quiet(this);
  const int selected = currentIndex();
  insertItems(index, items);
  if (selected < 0) setCurrentIndex(-1);  // Qt selects the first entry of an empty list
}

void DropDownList::RemoveItem(int index) {
  const QSignalBlocker quiet(this);
  const bool wasSelected = index == currentIndex();
  removeItem(index);
  if (wasSelected) setCurrentIndex(-1);  // Qt would select the next entry
}

void DropDownList::Clear() {
  const QSignalBlocker quiet(this);
  clear();
}

void DropDownList::SetListIndex(int index) {
  {
    const QSignalBlocker quiet(this);
    setCurrentIndex(index);
  }
  emit Click();
}

EditCombo::EditCombo(QWidget* parent) : QComboBox(parent) {
  HearForgetKey(this, [this](int index) { emit Forget(index); });
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);  // Enter runs the command; the history is kept by hand
  setCompleter(nullptr);                 // typed text is never completed behind the user's back
  // Any length the system can pass to a program: the line edit's default limit of 32767 would
  // cut a pasted text without a word. A text too long to pass gets the launch's own message.
  lineEdit()->setMaxLength(std::numeric_limits<int>::max());
  connect(this, &QComboBox::editTextChanged, this, &EditCombo::Change);
}

void EditCombo::showPopup() {
  FitOpenList(this);
  QComboBox::showPopup();
}

void EditCombo::setText(const QString& text) {
  setEditText(text);
}

void EditCombo::InsertItem(const QString& item, int index) {
  InsertItems(index < 0 ? count() : index, {item});
}

void EditCombo::AppendItems(const QStringList& items) {
  InsertItems(count(), items);
}

// Qt selects the first entry inserted into an empty combo and shows it as the text: both are
// put back, quietly, since inserting changes neither.
void EditCombo::InsertItems(int index, const QStringList& items) {
  const QString text = currentText();
  const int selected = currentIndex();
  const QSignalBlocker quiet(this);
  insertItems(index, items);
  if (selected < 0 && currentIndex() >= 0) setCurrentIndex(-1);
  if (currentText() != text) setEditText(text);
}

void EditCombo::RemoveItem(int index) {
  const QString text = currentText();
  const QSignalBlocker quiet(this);
  removeItem(index);
  if (currentText() != text) setEditText(text);
}

void EditCombo::Clear() {
  clear();
  setEditText(QString());
}

void EditCombo::SetListIndex(int index) {
  setCurrentIndex(index);
}

namespace {

// The room a caption keeps on each side, in pixels at the screen's scale.
constexpr int kCaptionMargin = 4;
constexpr double kSmallestPoints = 6.0;

QString CaptionOf(const QWidget* control) {
  const auto* button = qobject_cast<const QAbstractButton*>(control);
  QString caption = button ? button->text() : static_cast<const QLabel*>(control)->text();
  return caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
      .remove(u'&')
      .replace(u'\x01', u'&');
}

// The width a caption may take in its control: a push button's, with a margin on each side;
// a check box's beside its box; a label's whole width (a glyph's advance ends after its ink).
double RoomFor(const QWidget* control) {
  if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect contents = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    return contents.width();
  }
  if (qobject_cast<const QPushButton*>(control)) return control->width() - 2.0 * kCaptionMargin;
  return control->width();
}

// Makes the caption's font as much smaller than the designed one as it must be to fit.
void FitCaption(QWidget* control, const QFont& designed) {
  QFont font = designed;
  const QString caption = CaptionOf(control);
  const double room = RoomFor(control);
  // A caption's width grows with the font's size: the size that fits is found from the ratio,
  // and only stepped down when hinting leaves it a little too wide (each size asked for loads
  // a font, which start-up pays for).
  double width = QFontMetricsF(font).horizontalAdvance(caption);
  if (width > room && room > 0) {
    constexpr double kStep = 0.25;
    const double fitting = std::floor(font.pointSizeF() * room / width / kStep) * kStep;
    font.setPointSizeF(std::max(kSmallestPoints, fitting));
    while ((width = QFontMetricsF(font).horizontalAdvance(caption)) > room &&
           font.pointSizeF() > kSmallestPoints)
      font.setPointSizeF(font.pointSizeF() - kStep);
  }
  if (font != control->font()) control->setFont(font);
}

// Fits the caption again whenever its control changes size. A control without a font of its
// own fits the default font of its kind, as it is then; one with its own font, that one.
class CaptionFitter : public QObject {
 public:
  explicit CaptionFitter(QWidget* control)
      : QObject(control),
        designed_(control->testAttribute(Qt::WA_SetFont) ? std::optional(control->font())
                                                         : std::nullopt) {}
  void Fit(QWidget* control) const {
    FitCaption(control, designed_.value_or(QApplication::font(control)));
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) Fit(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  std::optional<QFont> designed_;
};

}  // namespace

void KeepCaptionInside(QWidget* control) {
  auto* fitter = new CaptionFitter(control);
  control->installEventFilter(fitter);
  fitter->Fit(control);
}

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/box_state.h"
#include "platform/ui/list_control.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

namespace lanvik::platform {

// A three-state check box whose click event fires whenever its state changes, whether the user
// clicked it or the system set it. The user's click toggles between unchecked and checked
// (from greyed it goes to checked); only the system sets greyed.
class CheckBox : public QCheckBox {
  Q_OBJECT
 public:
  CheckBox(const QString& caption, QWidget* parent);

  [[nodiscard]] BoxState value() const;
  void setValue(BoxState state);

 signals:
  void Click();

 protected:
  void nextCheckState() override;
  // toggle() and setChecked(), which a screen reader's Toggle calls, do what a click does.
  void checkStateSet() override;
};

// The open list of both combos is as wide as its longest entry, up to the screen's width;
// entries wider than that are cut in the middle, where long paths differ least. Shift+Delete in
// it makes it shrink with the entry it took away.

// A drop-down list (choice only). Its text is its selected entry. Its click event fires when
// its selected position is set, by the user or by the system, and never when entries are
// inserted or removed; inserting or removing never selects another entry.
class DropDownList : public QComboBox, public ListControl {
  Q_OBJECT
 public:
  explicit DropDownList(QWidget* parent);

  [[nodiscard]] QString text() const;
  void InsertItem(const QString& item, int index = -1) override;  // -1: at the end
  // Appends entries, as InsertItem at the end one after another would, in one step.
  void AppendItems(const QStringList& items);
  void RemoveItem(int index) override;
  void Clear();
  [[nodiscard]] int ListCount() const override { return count(); }
  [[nodiscard]] QString List(int index) const override { return itemText(index); }
  [[nodiscard]] int ListIndex() const { return currentIndex(); }
  void SetListIndex(int index) override;
  void showPopup() override;

 signals:
  void Click();
  // Shift+Delete on the highlighted entry of the open list: the user asks to forget it.
  void Forget(int index);

 private:
  void InsertItems(int index, const QStringList& items);
};

// A combo box with an editable text. Its change event fires whenever the text changes, typed or
// set. Inserting or removing entries leaves the text alone.
class EditCombo : public QComboBox, public ListControl {
  Q_OBJECT
 public:
  explicit EditCombo(QWidget* parent);

  [[nodiscard]] QString text() const { return currentText(); }
  void setText(const QString& text);
  void InsertItem(const QString& item, int index = -1) override;  // -1: at the end
  // Appends entries, as InsertItem at the end one after another would, in one step.
  void AppendItems(const QStringList& items);
  void RemoveItem(int index) override;
  void Clear();
  [[nodiscard]] int ListCount() const override { return count(); }
  [[nodiscard]] QString List(int index) const override { return itemText(index); }
  void SetListIndex(int index) override;
  void showPopup() override;

 signals:
  void Change();
  // Shift+Delete on the highlighted entry of the open list: the user asks to forget it.
  void Forget(int index);

 private:
  void InsertItems(int index, const QStringList& items);
};

// Names a combo box, its text field and its open list for a screen reader (their label's
// caption): Qt would name each by the text it shows.
void NameForScreenReaders(QComboBox* combo, const QString& name);

// Keeps the caption of a push button, check box or label inside it whatever its size, the
// screen's scale and the fonts at hand: captions with full-width characters, such as
// "追加（&A）", are wider than the room the style leaves in a button of 840 twips, and "STD" in
// a fallback font is wider than its box leaves, so the caption's font is made as much smaller
// as it must be (and stays as designed where the caption fits).
void KeepCaptionInside(QWidget* control);

}  // namespace lanvik::platform

// SPDX-License-Identifier: MIT
// The events of the window engine's controls, as the handlers rely on them.
#include "platform/widgets/controls.h"

#include "platform/widgets/accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace lanvik::platform {
namespace {

TEST(CheckBoxEvents, ClickFiresOnEveryChangeByUserOrSystem) {
  CheckBox box(QStringLiteral("STD"), nullptr);
  QSignalSpy clicks(&box, &CheckBox::Click);
  box.setValue(BoxState::Greyed);
  EXPECT_EQ(clicks.count(), 1);
  box.setValue(BoxState::Greyed);
  EXPECT_EQ(clicks.count(), 1) << "no change, no event";
  box.click();  // the user: greyed goes to checked
  EXPECT_EQ(box.value(), BoxState::Checked);
  box.click();
  EXPECT_EQ(box.value(), BoxState::Unchecked);
  box.click();
  EXPECT_EQ(box.value(), BoxState::Checked) << "the user never reaches greyed";
  EXPECT_EQ(clicks.count(), 4);
}

// A screen reader's Toggle calls toggle(): from greyed it goes to checked, as a click does.
TEST(CheckBoxEvents, ToggleDoesWhatAClickDoes) {
  CheckBox box(QStringLiteral("STD"), nullptr);
  QSignalSpy clicks(&box, &CheckBox::Click);
  box.setValue(BoxState::Greyed);
  box.toggle();
  EXPECT_EQ(box.value(), BoxState::Checked);
  box.toggle();
  EXPECT_EQ(box.value(), BoxState::Unchecked);
  box.setValue(BoxState::Greyed);
  box.setValue(BoxState::Unchecked);
  EXPECT_EQ(box.value(), BoxState::Unchecked) << "the system sets any state";
  EXPECT_EQ(clicks.count(), 5);
}

TEST(DropDownListEvents, ClickFiresWhenThePositionIsSetNotOnInsertOrRemove) {
  DropDownList list(nullptr);
  QSignalSpy clicks(&list, &DropDownList::Click);
  list.InsertItem(QStringLiteral("a"));
  list.InsertItem(QStringLiteral("b"));
  EXPECT_EQ(list.ListIndex(), -1) << "inserting selects nothing";
  EXPECT_EQ(list.text(), u"");
  list.SetListIndex(1);
  EXPECT_EQ(list.text(), u"b");
  list.SetListIndex(1);
  EXPECT_EQ(clicks.count(), 2) << "setting the same position fires again";
  list.InsertItem(QStringLiteral("c"), 0);
  EXPECT_EQ(list.text(), u"b");
  list.RemoveItem(2);
  EXPECT_EQ(list.ListIndex(), -1) << "removing the selected entry selects no other";
  list.Clear();
  EXPECT_EQ(clicks.count(), 2);
}

TEST(DropDownListEvents, TheUsersChoiceFiresClick) {
  DropDownList list(nullptr);
  list.InsertItem(QStringLiteral("a"));
  list.InsertItem(QStringLiteral("b"));
  list.SetListIndex(0);
  QSignalSpy clicks(&list, &DropDownList::Click);
  list.show();
  list.setFocus();
  QTest::keyClick(&list, Qt::Key_Down);
  EXPECT_EQ(list.text(), u"b");
  EXPECT_EQ(clicks.count(), 1);
}

TEST(EditComboEvents, TextStaysWhenEntriesComeAndGo) {
  EditCombo combo(nullptr);
  QSignalSpy changes(&combo, &EditCombo::Change);
  combo.setText(QStringLiteral("typed"));
  EXPECT_EQ(changes.count(), 1);
  combo.InsertItem(QStringLiteral("old"));
  combo.InsertItem(QStringLiteral("older"));
  EXPECT_EQ(combo.text(), u"typed");
  combo.RemoveItem(0);
  EXPECT_EQ(combo.text(), u"typed");
  EXPECT_EQ(changes.count(), 1);
  combo.SetListIndex(0);
  EXPECT_EQ(combo.text(), u"older");
  EXPECT_EQ(changes.count(), 2);
}

// A pasted text of 100 KB stays whole: the line edit's default limit of 32767 would cut it.
TEST(EditComboEvents, APastedTextIsNeverCut) {
  EditCombo combo(nullptr);
  const QString pasted(100 * 1000, u'x');
  combo.lineEdit()->insert(pasted);
  EXPECT_EQ(combo.text().size(), pasted.size());
}

TEST(EditComboEvents, TypingIsNeitherCompletedNorStored) {
  EditCombo combo(nullptr);
  combo.InsertItem(QStringLiteral("-verbose"));
  combo.show();
  QTest::keyClicks(combo.lineEdit(), QStringLiteral("-v"));
  QTest::keyClick(combo.lineEdit(), Qt::Key_Return);
  EXPECT_EQ(combo.text(), u"-v");
  EXPECT_EQ(combo.ListCount(), 1);
}

// The open list of a combo as wide as the field, with entries that differ only in their middle.
// (Not run under the headless Weston: Qt's Wayland popups reach for a keyboard its seat lacks.)
struct PopupCase {
  const char* name;
  int repeat;       // how many times the middle part is repeated
  bool fitsScreen;  // the entries fit on the screen whole
};

class OpenListWidth : public ::testing::TestWithParam<PopupCase> {};

TEST_P(OpenListWidth, IsAsWideAsItsLongestEntryUpToTheScreen) {
  const PopupCase c = GetParam();
  const QString middle = QStringLiteral("/long folder name").repeated(c.repeat);
  const QStringList entries{QStringLiteral("/tmp") + middle + QStringLiteral("/a file.txt"),
                            QStringLiteral("/tmp") + middle + QStringLiteral("/b file.txt")};
  EditCombo combo(nullptr);
  combo.resize(250, combo.sizeHint().height());
  combo.AppendItems(entries);
  combo.show();
  combo.showPopup();
  QAbstractItemView* view = combo.view();
  ASSERT_TRUE(view->isVisible());
  const int screen = combo.screen()->availableGeometry().width();
  EXPECT_LE(view->window()->width(), screen);
  const int room = view->viewport()->width();
  for (int row = 0; row < entries.size(); ++row) {
    const int wanted = view->sizeHintForIndex(view->model()->index(row, 0)).width();
    if (c.fitsScreen)
      EXPECT_GE(room, wanted) << "entry " << row << " is cut: " << room << " < " << wanted;
  }
  if (!c.fitsScreen) {
    EXPECT_EQ(view->textElideMode(), Qt::ElideMiddle) << "both entries would end the same way";
    EXPECT_GE(view->window()->width(), screen * 9 / 10);
  }
  combo.hidePopup();
}

INSTANTIATE_TEST_SUITE_P(Entries, OpenListWidth,
                         ::testing::Values(PopupCase{"WiderThanTheField", 2, true},
                                           PopupCase{"WiderThanTheScreen", 60, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Shift+Delete in the open list takes the entry away, and the list shrinks with it: no empty row
// is left at its end.
TEST(OpenList, ShiftDeleteLeavesNoEmptyRow) {
  EditCombo combo(nullptr);
  QObject::connect(&combo, &EditCombo::Forget, &combo, [&](int index) { combo.RemoveItem(index); });
  combo.AppendItems({QStringLiteral("-a"), QStringLiteral("-b"), QStringLiteral("-c")});
  combo.show();
  combo.showPopup();
  QAbstractItemView* view = combo.view();
  ASSERT_TRUE(view->isVisible());
  view->setCurrentIndex(view->model()->index(1, 0));
  QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
  ASSERT_EQ(combo.ListCount(), 2);
  ASSERT_TRUE(view->isVisible());
  const QRect last = view->visualRect(view->model()->index(combo.ListCount() - 1, 0));
  EXPECT_GE(last.bottom() + last.height() / 2, view->viewport()->height())
      << "an empty row below the last entry: its bottom is " << last.bottom() << " in "
      << view->viewport()->height();
  combo.hidePopup();
}

// A screen reader finds the open list named by the combo's label, and opens it with the combo's
// action, where Shift+Delete forgets the highlighted entry: whether or not the list was asked
// for before the combo was named.
struct ListCase {
  const char* name;
  bool editable;
  bool madeBeforeTheName;
};

class OpenListForScreenReaders : public ::testing::TestWithParam<ListCase> {};

template <typename Combo>
void ExpectNamedAndForgetting(Combo& combo, bool madeBeforeTheName) {
  combo.AppendItems({QStringLiteral("-a"), QStringLiteral("-b"), QStringLiteral("-c")});
  if (madeBeforeTheName) (void)combo.view();
  const QString label = QStringLiteral("オプション");
  NameForScreenReaders(&combo, label);
  QSignalSpy forgotten(&combo, &Combo::Forget);
  combo.show();
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&combo);
  ASSERT_NE(reader, nullptr);
  QAccessibleInterface* list = reader->child(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->object(), combo.view());
  EXPECT_EQ(list->text(QAccessible::Name), label);
  ASSERT_NE(reader->actionInterface(), nullptr);
  reader->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
  QAbstractItemView* view = combo.view();
  ASSERT_TRUE(view->isVisible());
  view->setCurrentIndex(view->model()->index(1, 0));
  QTest::keyClick(view, Qt::Key_Delete, Qt::ShiftModifier);
  ASSERT_EQ(forgotten.count(), 1) << "Shift+Delete was not heard in the open list";
  EXPECT_EQ(forgotten.front().front().toInt(), 1);
  combo.hidePopup();
}

TEST_P(OpenListForScreenReaders, IsNamedByTheLabelAndHearsShiftDelete) {
  const ListCase c = GetParam();
  InstallAccessibleInterfaces();  // as the window does before it makes its controls
  if (c.editable) {
    EditCombo combo(nullptr);
    ExpectNamedAndForgetting(combo, c.madeBeforeTheName);
  } else {
    DropDownList combo(nullptr);
    ExpectNamedAndForgetting(combo, c.madeBeforeTheName);
  }
}

INSTANTIATE_TEST_SUITE_P(Combos, OpenListForScreenReaders,
                         ::testing::Values(ListCase{"DropDownList", false, false},
                                           ListCase{"DropDownListMadeFirst", false, true},
                                           ListCase{"EditCombo", true, false},
                                           ListCase{"EditComboMadeFirst", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lanvik::platform

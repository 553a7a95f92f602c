// The events of the window engine's controls, as the handlers rely on them.
#include "platform/controls.h"

#include <QLineEdit>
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

}  // namespace
}  // namespace lanvik::platform

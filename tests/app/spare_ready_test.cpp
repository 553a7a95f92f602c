// SPDX-License-Identifier: MIT
// A spare paints its window off the screen as the settings file shows it while it waits: that
// writes nothing, and the window it loads when woken is the window a cold start shows, whatever
// the file became in between.
#include "app/spare.h"
#include "app_fixture.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <ostream>

namespace lanvik::app::test {
namespace {

QString Geometry(const MainWindow& w) {
  return QStringLiteral("geometry=%1,%2 %3x%4")
      .arg(w.x())
      .arg(w.y())
      .arg(w.width())
      .arg(w.height());
}

// Everything the window shows of its settings but its place and size.
QString Controls(const MainWindow& w) {
  QStringList parts{QStringLiteral("title=") + w.windowTitle()};
  for (const QComboBox* c :
       {static_cast<const QComboBox*>(w.cboExec), static_cast<const QComboBox*>(w.cboOption)}) {
    QStringList items;
    for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    parts << QStringLiteral("%1: [%2] at %3 text '%4' tip '%5'")
                 .arg(c == w.cboExec ? u"exec" : u"option")
                 .arg(items.join(u'|'))
                 .arg(c->currentIndex())
                 .arg(c->currentText(), c->toolTip());
  }
  for (const platform::CheckBox* b : {w.chkDos, w.chkStdOut, w.chkStdErr, w.chkView, w.chkLFN}) {
    parts << QStringLiteral("%1=%2%3 tip '%4'")
                 .arg(b->text())
                 .arg(static_cast<int>(b->value()))
                 .arg(b->isEnabled() ? u"" : u" disabled", b->toolTip());
  }
  return parts.join(u'\n');
}

QString Shown(const MainWindow& w) {
  return Geometry(w) + u'\n' + Controls(w);
}

const QByteArray kFull =
    "[COMMON]\nTOP= 750\nLEFT= 1500\nWIDTH= 6000\n00=\"/bin/ツール --x\"\n01=\"/bin/b\"\n"
    "[/bin/ツール --x]\nOPTDIR=\"/tmp/\"\nDOS=\"1\"\nSTDOUT=\"1\"\nSTDERR=\"2\"\nVIEW=\"0\"\n"
    "LFN=\"1\"\n00=\"-a 資料.txt\"\n01=\"-b\"\n";

struct Case {
  const char* name;
  QByteArray whileWaiting;  // the file the window is painted on
  QByteArray atWake;        // the file when it is loaded; empty: no file (and so above)
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class PaintedWhileWaiting : public AppTest, public ::testing::WithParamInterface<Case> {};

TEST_P(PaintedWhileWaiting, WritesNothingAndLoadsAsAColdStart) {
  const Case& c = GetParam();
  // The cold start on the file as it is at the wake, and the file as that start leaves it.
  const auto put = [&] {
    QFile::remove(IniPath());
    if (!c.atWake.isEmpty()) WriteIni(c.atWake);
  };
  put();
  const QString cold = Shown(Start());
  const QByteArray coldFile = Ini();
  window.reset();

  QFile::remove(IniPath());
  if (!c.whileWaiting.isEmpty()) WriteIni(c.whileWaiting);
  MainWindow prepared(
      Services{host, os, ui, fileDialogs, modal, platform::kRunTimeLimit, settingsFile});
  const MainWindow fresh(
      Services{host, os, ui, fileDialogs, modal, platform::kRunTimeLimit, settingsFile});
  const QFileInfo before(IniPath());
  PaintAsTheFileShows(prepared, IniPath());
  EXPECT_EQ(Ini(), c.whileWaiting) << "painting while waiting wrote the file";
  EXPECT_EQ(QFileInfo(IniPath()).lastModified(), before.lastModified());
  EXPECT_EQ(Controls(prepared), Controls(fresh)) << "the controls are not as they were made";
  EXPECT_EQ(prepared.cboOption->lineEdit()->isUndoAvailable(), false);

  put();
  prepared.Load();
  EXPECT_EQ(Shown(prepared), cold);
  EXPECT_EQ(Ini(), coldFile);
  EXPECT_TRUE(ui.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, PaintedWhileWaiting,
    ::testing::Values(
        Case{"Unchanged", kFull, kFull},
        // The first executable has no flags nor picker folder yet: a load writes them, the
        // painting must not.
        Case{"NewExecutable", "[COMMON]\n00=\"/bin/new\"\n", "[COMMON]\n00=\"/bin/new\"\n"},
        Case{"ListEmptiedSince", kFull, "[COMMON]\nTOP= 750\nLEFT= 1500\nWIDTH= 6000\n"},
        Case{"FileRemovedSince", kFull, ""},
        Case{"OtherExecutableSince", kFull,
             "[COMMON]\n00=\"/bin/b\"\n[/bin/b]\nDOS=\"0\"\nSTDOUT=\"0\"\nSTDERR=\"0\"\n"
             "VIEW=\"1\"\n"},
        Case{"NoFileWhileWaiting", "", kFull}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lanvik::app::test

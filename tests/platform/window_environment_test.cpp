// SPDX-License-Identifier: MIT
// Whether a window made in one environment is the window another would make: the display as
// resolved, and the variables that decide how Qt draws and speaks.
#include "platform/system/window_environment.h"
#include "support/cases.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace lanvik::platform {
namespace {

// Ends every entry with a null byte, the last one included, which is how Linux lays out
// /proc/PID/environ. {"A=1", "B=2"} gives 8 bytes, and an empty list gives an empty array.
QByteArray Env(std::initializer_list<const char*> entries) {
  QByteArray all;
  for (const char* e : entries) {
    all += e;
    all += '\0';
  }
  return all;
}

// Beside what a case changes, both sides share an ordinary X11 session.
const char* const kSession[] = {"DISPLAY=:0", "XDG_RUNTIME_DIR=/run/user/1000", "LANG=ja_JP.UTF-8",
                                "HOME=/home/u", "PATH=/usr/bin"};

// Writes the shared entries that no change overrides, then all the changes in their given order.
// An overridden variable therefore moves to the end: {"DISPLAY=:55"} drops DISPLAY=:0 and puts
// DISPLAY=:55 after PATH. A change can set a variable to nothing, as "DISPLAY=" does, but cannot
// take it out of the block.
QByteArray SessionWith(std::initializer_list<const char*> changes) {
  QByteArray all;
  for (const char* e : kSession) {
    const std::string entry(e);
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // The "=" belongs to the prefix compared, so a longer name does not count as an override:
    // LANGUAGE=en leaves LANG=ja_JP.UTF-8 in place, while LANG=en_US.UTF-8 replaces it.
    for (const char* c : changes)
      if (std::string(c).rfind(name + "=", 0) == 0) replaced = true;
    if (replaced) continue;
    all += e;
    all += '\0';
  }
  // Changes are added whether or not they replaced something, which is how a case brings in a
  // variable the session lacks, such as QT_FONT_DPI.
  for (const char* c : changes) {
    all += c;
    all += '\0';
  }
  return all;
}

struct Case {
  const char* name;
  // An initializer_list only points at its elements. The arrays behind these lists live as long as
  // kCases, so copies of a Case stay valid; one filled in from a temporary list would dangle.
  std::initializer_list<const char*> own;     // changes to the session on the spare's side
  std::initializer_list<const char*> caller;  // and on the caller's
  const char* differs;                        // the variable named, or "" for the same window
};
LANVIK_CASE_PRINTS_ITS_NAME(Case)

const Case kCases[] = {
    {"SameSession", {}, {}, ""},
    {"ProgramsPathIsNoMatterOfTheWindow", {"PATH=/bin"}, {"PATH=/opt/bin"}, ""},
    {"AnotherXServer", {"DISPLAY=:55"}, {"DISPLAY=:56"}, "DISPLAY"},
    {"AnotherScreenOfOneServer", {"DISPLAY=:0.0"}, {"DISPLAY=:0.1"}, "DISPLAY"},
    {"TheDefaultScreenSpelledOut", {"DISPLAY=:0"}, {"DISPLAY=:0.0"}, ""},
    {"TheLocalSocketSpelledUnix", {"DISPLAY=unix:0"}, {"DISPLAY=:0.0"}, ""},
    {"TheLocalSocketSpelledAsProtocol", {"DISPLAY=unix/:0"}, {"DISPLAY=:0"}, ""},
    {"AForwardedDisplayIsAnother", {"DISPLAY=:10"}, {"DISPLAY=localhost:10"}, "DISPLAY"},
    {"NoXDisplayAtAll", {}, {"DISPLAY="}, "DISPLAY"},
    {"AnotherWaylandSocket",
     {"WAYLAND_DISPLAY=wayland-0"},
     {"WAYLAND_DISPLAY=wayland-1"},
     "WAYLAND_DISPLAY"},
    {"TheWaylandSocketByItsPath",
     {"WAYLAND_DISPLAY=wayland-0"},
     {"WAYLAND_DISPLAY=/run/user/1000/wayland-0"},
     ""},
    {"TheDefaultWaylandSocketSpelledOut", {}, {"WAYLAND_DISPLAY=wayland-0"}, ""},
    {"OneNameInAnotherRuntimeFolder",
     {"WAYLAND_DISPLAY=wayland-0"},
     {"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/user/1001"},
     "WAYLAND_DISPLAY"},
    {"AWaylandConnectionHandedOver", {}, {"WAYLAND_SOCKET=5"}, "WAYLAND_SOCKET"},
    {"AnX11SpareUnderAWaylandSession",
     {"XDG_SESSION_TYPE=x11"},
     {"XDG_SESSION_TYPE=wayland"},
     "XDG_SESSION_TYPE"},
    {"AnotherPlatformPlugin", {}, {"QT_QPA_PLATFORM=wayland"}, "QT_QPA_PLATFORM"},
    {"AnotherScale", {"QT_SCALE_FACTOR=1"}, {"QT_SCALE_FACTOR=2"}, "QT_SCALE_FACTOR"},
    {"AnyQtSwitch", {}, {"QT_FONT_DPI=144"}, "QT_FONT_DPI"},
    {"WhatQtLogsIsNoMatterOfTheWindow",
     {"QT_LOGGING_RULES=lanvik.*=true"},
     {"QT_MESSAGE_PATTERN=%{message}"},
     ""},
    {"AnotherLanguage", {}, {"LANGUAGE=en"}, "LANGUAGE"},
    {"AnotherLocale", {}, {"LANG=en_US.UTF-8"}, "LANG"},
    {"APartOfTheLocale", {}, {"LC_MESSAGES=C"}, "LC_MESSAGES"},
    {"AnEmptyVariableIsAnUnsetOne", {}, {"LC_ALL="}, ""},
    {"AnotherDesktopsTheme",
     {"XDG_CURRENT_DESKTOP=KDE"},
     {"XDG_CURRENT_DESKTOP=GNOME"},
     "XDG_CURRENT_DESKTOP"},
    {"AnotherPointerSize", {}, {"XCURSOR_SIZE=48"}, "XCURSOR_SIZE"},
    {"AnotherInputMethod", {}, {"XMODIFIERS=@im=fcitx"}, "XMODIFIERS"},
    {"OtherLibraries", {}, {"LD_LIBRARY_PATH=/opt/qt/lib"}, "LD_LIBRARY_PATH"},
};

class WindowEnvironment : public ::testing::TestWithParam<Case> {};

TEST_P(WindowEnvironment, NamesTheFirstDifferenceOrNone) {
  const Case& c = GetParam();
  // The spare's block goes first and the caller's second, which decides the side that d.own and
  // d.caller report.
  const WindowDifference d = DifferenceOfWindows(SessionWith(c.own), SessionWith(c.caller));
  // The name expected is that of the resolved setting, not always of the variable changed: in
  // OneNameInAnotherRuntimeFolder only XDG_RUNTIME_DIR differs, yet WAYLAND_DISPLAY is named.
  EXPECT_EQ(d.name.toStdString(), c.differs)
      << d.own.toStdString() << " / " << d.caller.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, WindowEnvironment, ::testing::ValuesIn(kCases), test::CaseName{});

// A plain TEST does not use the fixture class above; the table's tests are registered under
// Table/WindowEnvironment, so the two kinds do not mix in one suite.
TEST(WindowEnvironment, TellsBothValuesAsTheWindowWouldUseThem) {
  const WindowDifference d =
      DifferenceOfWindows(Env({"DISPLAY=:1", "XDG_RUNTIME_DIR=/r"}),
                          Env({"DISPLAY=:1", "XDG_RUNTIME_DIR=/r", "WAYLAND_DISPLAY=w-2"}));
  EXPECT_EQ(d.name, QStringLiteral("WAYLAND_DISPLAY"));
  // This side sets no WAYLAND_DISPLAY, so the default name wayland-0 is expected, joined to its
  // runtime folder /r.
  EXPECT_EQ(d.own, QStringLiteral("/r/wayland-0"));
  EXPECT_EQ(d.caller, QStringLiteral("/r/w-2"));
}

}  // namespace
}  // namespace lanvik::platform

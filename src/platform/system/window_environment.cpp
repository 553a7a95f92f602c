// SPDX-License-Identifier: MIT
#include "platform/system/window_environment.h"

#include <QDir>
#include <QMap>

#include <algorithm>
#include <iterator>

namespace lanvik::platform {
namespace {

using Environment = QMap<QByteArray, QByteArray>;

// The variables a window depends on, beside the display itself, and why each is here. A
// window woken in a process that had other values would not be the window a cold start of the
// caller shows.
constexpr const char* kNames[] = {
    // Qt picks its platform plugin (wayland or xcb) by the session type where QT_QPA_PLATFORM
    // does not say, and its platform theme (and with it the style, fonts, icons and dialogs) by
    // the desktop.
    "XDG_SESSION_TYPE",
    "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_DESKTOP",
    "DESKTOP_SESSION",
    "KDE_FULL_SESSION",
    "KDE_SESSION_VERSION",
    // A Wayland client handed its connection as a descriptor uses that one, which only the
    // process given it has.
    "WAYLAND_SOCKET",
    // The GTK platform theme draws with this theme.
    "GTK_THEME",
    // The pointer's theme and size.
    "XCURSOR_THEME",
    "XCURSOR_SIZE",
    // The X input method the window's text fields speak to.
    "XMODIFIERS",
    // The interface's language (Japanese or English), Qt's own translations, and the character
    // set of the settings file and of file names; LC_* below.
    "LANG",
    "LANGUAGE",
    // Which fonts fontconfig offers and how it renders them.
    "FONTCONFIG_FILE",
    "FONTCONFIG_PATH",
    "FONTCONFIG_SYSROOT",
    // Where Qt, fontconfig and the platform theme read their settings, icon themes and fonts.
    "HOME",
    "XDG_CONFIG_HOME",
    "XDG_CONFIG_DIRS",
    "XDG_DATA_HOME",
    "XDG_DATA_DIRS",
    // Other libraries (another Qt, a preloaded one) would make another window.
    "LD_LIBRARY_PATH",
    "LD_PRELOAD",
};
// Every variable with these prefixes: QT_ holds Qt's own switches (QT_QPA_PLATFORM and the
// plugin and theme, QT_SCALE_FACTOR and the other scaling and DPI switches, QT_STYLE_OVERRIDE,
// QT_FONT_DPI, QT_IM_MODULE, QT_ACCESSIBILITY, the Wayland decorations and shell);
// LC_ the locale's parts (numbers, messages, the character set), LC_ALL over them all.
constexpr const char* kPrefixes[] = {"QT_", "LC_"};
// Of those, Qt's switches of what it logs and where, which change nothing in the window.
constexpr const char* kLoggingPrefixes[] = {
    "QT_LOGGING_", "QT_MESSAGE_PATTERN", "QT_FORCE_STDERR_LOGGING", "QT_ASSUME_STDERR_HAS_CONSOLE"};

bool StartsWithOneOf(QByteArrayView name, const auto& prefixes) {
  return std::any_of(std::begin(prefixes), std::end(prefixes),
                     [&](const char* p) { return name.startsWith(p); });
}

// Whether the comparison below looks at the variable.
bool Compared(QByteArrayView name) {
  return name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "XDG_RUNTIME_DIR" ||
         StartsWithOneOf(name, kPrefixes) ||
         std::any_of(std::begin(kNames), std::end(kNames),
                     [&](const char* n) { return name == n; });
}

// The variables compared that are set; the others are passed over without a copy. An unset
// variable and an empty one mean the same to Qt and to the libraries it loads.
Environment Parse(const QByteArray& all) {
  Environment e;
  for (qsizetype at = 0; at < all.size();) {
    qsizetype end = all.indexOf('\0', at);
    if (end < 0) end = all.size();
    const QByteArrayView entry(all.constData() + at, end - at);
    at = end + 1;
    const qsizetype equals = entry.indexOf('=');
    if (equals <= 0 || equals + 1 == entry.size()) continue;
    const QByteArrayView name = entry.first(equals);
    if (Compared(name)) e.insert(name.toByteArray(), entry.sliced(equals + 1).toByteArray());
  }
  return e;
}

QString Text(const QByteArray& value) {
  return QString::fromLocal8Bit(value);
}

// The socket a Wayland client connects to: WAYLAND_DISPLAY (wayland-0 where it is unset) in
// XDG_RUNTIME_DIR, unless it is a path of its own.
QString WaylandSocket(const Environment& e) {
  const QByteArray name = e.value("WAYLAND_DISPLAY", "wayland-0");
  if (name.startsWith('/')) return QDir::cleanPath(Text(name));
  const QByteArray runtime = e.value("XDG_RUNTIME_DIR");
  if (runtime.isEmpty()) return Text(name);
  return QDir::cleanPath(Text(runtime) + u'/' + Text(name));
}

// The X display a DISPLAY names, as "HOST:NUMBER.SCREEN" ("unix:0", ":0" and ":0.0" are all
// ":0.0"); a name that is no X display name stays as it is.
QString ResolvedXDisplay(const QByteArray& display) {
  // [PROTOCOL/][HOST]:NUMBER[.SCREEN]; the local socket is spelled with no host, "unix" or the
  // protocol "unix", and a missing screen is screen 0.
  QByteArray rest = display;
  QByteArray protocol;
  if (const qsizetype slash = rest.indexOf('/'); slash > 0) {
    protocol = rest.left(slash);
    rest = rest.mid(slash + 1);
  }
  const qsizetype colon = rest.lastIndexOf(':');
  if (colon < 0) return Text(display);
  QByteArray host = rest.left(colon);
  const QByteArray numbers = rest.mid(colon + 1);
  const qsizetype dot = numbers.indexOf('.');
  bool numberOk = false, screenOk = true;
  const int number = numbers.left(dot < 0 ? numbers.size() : dot).toInt(&numberOk);
  const int screen = dot < 0 ? 0 : numbers.mid(dot + 1).toInt(&screenOk);
  if (!numberOk || !screenOk || number < 0 || screen < 0) return Text(display);
  if (host == "unix") host.clear();
  if (host.isEmpty() && (protocol.isEmpty() || protocol == "unix")) protocol.clear();
  const QString where = protocol.isEmpty() ? Text(host.toLower())
                                           : Text(protocol.toLower()) + u'/' + Text(host.toLower());
  return QStringLiteral("%1:%2.%3").arg(where).arg(number).arg(screen);
}

}  // namespace

WindowEnvironment::WindowEnvironment(const QByteArray& all) : values_(Parse(all)) {}

WindowDifference DifferenceOfWindows(const QByteArray& own, const QByteArray& caller) {
  return DifferenceOfWindows(WindowEnvironment(own), WindowEnvironment(caller));
}

WindowDifference DifferenceOfWindows(const WindowEnvironment& own,
                                     const WindowEnvironment& caller) {
  const Environment &a = own.values_, &b = caller.values_;
  if (ResolvedXDisplay(a.value("DISPLAY")) != ResolvedXDisplay(b.value("DISPLAY")))
    return {QStringLiteral("DISPLAY"), Text(a.value("DISPLAY")), Text(b.value("DISPLAY"))};
  if (WaylandSocket(a) != WaylandSocket(b))
    return {QStringLiteral("WAYLAND_DISPLAY"), WaylandSocket(a), WaylandSocket(b)};
  // Every name the list names or a prefix covers, in either environment, in order.
  QList<QByteArray> names;
  for (const char* name : kNames) names << QByteArray(name);
  for (const Environment* e : {&a, &b})
    for (auto it = e->cbegin(); it != e->cend(); ++it)
      if (StartsWithOneOf(it.key(), kPrefixes) && !StartsWithOneOf(it.key(), kLoggingPrefixes))
        names << it.key();
  for (const QByteArray& name : names) {
    if (a.value(name) != b.value(name))
      return {Text(name), Text(a.value(name)), Text(b.value(name))};
  }
  return {};
}

}  // namespace lanvik::platform

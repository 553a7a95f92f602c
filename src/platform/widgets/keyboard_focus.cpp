// SPDX-License-Identifier: MIT
#include "platform/widgets/keyboard_focus.h"

#include "platform/widgets/x_connection.h"

#include <xcb/xcb.h>
#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace lanvik::platform {
namespace {

constexpr char kCheckName[] = "_NET_SUPPORTING_WM_CHECK";

xcb_intern_atom_cookie_t AskForTheCheck(xcb_connection_t* c) {
  return xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(kCheckName)), kCheckName);
}

// Whether a window manager runs on the X server: one that follows the desktop's window
// manager rules names its window on the root window (_NET_SUPPORTING_WM_CHECK). Asked each
// time, since one may start or end while the program runs. `check` is the name's atom, once
// the server has one: its number stays for as long as the server runs.
bool WindowManagerRuns(xcb_connection_t* c, xcb_atom_t check) {
  if (check == XCB_ATOM_NONE) return false;  // never named on this server
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return true;
  xcb_get_property_reply_t* property = xcb_get_property_reply(
      c, xcb_get_property(c, 0, screen->root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
  const bool runs = property && xcb_get_property_value_length(property) > 0;
  std::free(property);
  return runs;
}

bool TakesTheKeyboard(const QWidget* w) {
  const Qt::WindowType type = w->windowType();
  return w->isWindow() && (type == Qt::Window || type == Qt::Dialog) &&
         !w->testAttribute(Qt::WA_ShowWithoutActivating);
}

// The window that takes the keyboard back when one goes: the modal one on top, else the main
// window.
QWidget* NextToTake(const QWidget* going) {
  if (QWidget* modal = QApplication::activeModalWidget();
      modal && modal != going && modal->isVisible())
    return modal;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != going && w->isVisible() && w->windowType() == Qt::Window) return w;
  return nullptr;
}

class KeyboardTaker : public QObject {
 public:
  // The atom is asked for now, and its answer taken at the first show: the start goes on
  // meanwhile (a spare's first show is its wake).
  KeyboardTaker(xcb_connection_t* c, QObject* parent)
      : QObject(parent), connection_(c), asked_(AskForTheCheck(c)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!TakesTheKeyboard(w) || WindowManagerRuns()) return false;
    // Asked before the window is mapped, the platform gives it the focus once it is.
    if (type == QEvent::Show)
      w->activateWindow();
    else if (QWidget* next = NextToTake(w))
      next->activateWindow();
    return false;
  }

 private:
  bool WindowManagerRuns() {
    if (check_ == XCB_ATOM_NONE) {
      xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
          connection_, asked_ ? *asked_ : AskForTheCheck(connection_), nullptr);
      asked_.reset();
      if (!atom) return true;  // no answer: as if one ran, which changes nothing
      check_ = atom->atom;
      std::free(atom);
    }
    return lanvik::platform::WindowManagerRuns(connection_, check_);
  }

  xcb_connection_t* connection_;
  std::optional<xcb_intern_atom_cookie_t> asked_;  // not yet answered
  xcb_atom_t check_ = XCB_ATOM_NONE;               // asked again while the server has none
};

}  // namespace

void TakeTheKeyboardWithoutAWindowManager() {
  static bool installed = false;
  xcb_connection_t* c = XConnection();
  if (!c || installed) return;
  installed = true;
  qApp->installEventFilter(new KeyboardTaker(c, qApp));
}

}  // namespace lanvik::platform

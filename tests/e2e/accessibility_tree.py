"""Reads Lanvik's windows as a screen reader does, through AT-SPI, and works them by its actions.

Usage: accessibility_tree.py check-main | toggle NAME | press NAME | check-dialog TITLE
Each command waits for what it needs (at most about ten seconds) and exits with 1 and a line
saying what is wrong when a check fails.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# What each control is named, by role: a screen reader reads this as its label.
MAIN_NAMES = {
    ("combo box", "実行ファイル"), ("combo box", "オプション"), ("text", "オプション"),
    ("check box", "COM"), ("check box", "STD"), ("check box", "ERR"), ("check box", "View"),
    ("check box", "LFN"),
}
DIALOG_NAMES = {
    "Lanvik 設定": {("text", "標準出力ファイル"), ("text", "エラー出力ファイル"),
                    ("text", "エディター"), ("push button", "参照(T)"),
                    ("push button", "参照(R)")},
    "実行ファイルの選択": {("text", "実行ファイル名")},
}


def fail(what):
    print("FAIL: " + what)
    sys.exit(1)


def waiting(find, what):
    for _ in range(100):
        found = find()
        if found is not None:
            return found
        time.sleep(0.1)
    fail(what)


def lanvik():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "lanvik":
            return app
    return None


def window(title):
    def find():
        app = lanvik()
        if app is None:
            return None
        for i in range(app.get_child_count()):
            w = app.get_child_at_index(i)
            name = w.get_name() if w is not None else ""
            if name == title or (title == "main" and name.startswith("Lanvik ") and name != "Lanvik 設定"):
                return w
        return None
    return waiting(find, "no window " + title + " in the accessibility tree")


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def text_of(node):
    iface = node.get_text_iface()
    return iface.get_text(0, iface.get_character_count()) if iface else ""


def values(node):
    """What a control shows: its text, and the texts and entries inside it."""
    shown = {text_of(node)}
    for d in descendants(node):
        shown.add(text_of(d))
        if d.get_role_name() == "list item":
            shown.add(d.get_name())
    return shown - {""}


def check_names(win, wanted):
    seen = set()
    for node in descendants(win):
        role, name = node.get_role_name(), node.get_name()
        seen.add((role, name))
        if role == "list item" or not node.get_state_set().contains(Atspi.StateType.FOCUSABLE):
            continue
        if not name.strip():
            fail(f"a focusable {role} without a name in {win.get_name()}")
        if name in values(node):
            fail(f"the {role} {name!r} is named by its value")
    missing = wanted - seen
    if missing:
        fail(f"not named so in {win.get_name()}: {sorted(missing)}; the tree has {sorted(seen)}")


def control(win, role, name):
    for node in descendants(win):
        if node.get_role_name() == role and node.get_name() == name:
            return node
    fail(f"no {role} {name!r} in {win.get_name()}")


def act(node, action):
    iface = node.get_action_iface()
    for i in range(iface.get_n_actions() if iface else 0):
        if iface.get_action_name(i) == action:
            iface.do_action(i)
            return
    fail(f"{node.get_name()!r} has no action {action}")


def main(command, argument=None):
    if command == "check-main":
        win = window("main")
        if win.get_role_name() not in ("frame", "window"):
            fail(f"the main window's role is {win.get_role_name()}")
        check_names(win, MAIN_NAMES)
    elif command == "toggle":
        act(control(window("main"), "check box", argument), "Toggle")
    elif command == "press":
        act(control(window("main"), "push button", argument), "Press")
    elif command == "press-in":
        title, name = argument.split("|")
        act(control(window(title), "push button", name), "Press")
    elif command == "enabled":
        box = control(window("main"), "check box", argument)
        waiting(lambda: True if box.get_state_set().contains(Atspi.StateType.ENABLED) else None,
                f"{argument} stayed disabled")
    elif command == "check-dialog":
        check_names(window(argument), DIALOG_NAMES[argument])
    elif command == "gone":
        def closed():
            app = lanvik()
            names = [app.get_child_at_index(i).get_name() for i in range(app.get_child_count())]
            return True if argument not in names else None
        waiting(closed, f"the window {argument} stayed")
    else:
        fail("unknown command " + command)


if __name__ == "__main__":
    main(*sys.argv[1:])

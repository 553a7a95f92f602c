#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reads the real window and both dialogs as a screen reader does, through AT-SPI on a private
# session bus: every focusable control has a role and a name that is not its value, the main
# window is a window, and the accessible Toggle of a greyed box does what a click does. The
# dialogs are opened and closed by their buttons' accessible actions.
# Usage: accessibility_test.sh LANVIK-BINARY
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb dbus-daemon
launcher=/usr/libexec/at-spi-bus-launcher
python=/usr/bin/python3
[ -x "$launcher" ] || { echo "SKIP: at-spi-bus-launcher is not installed"; exit 77; }
"$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
  { echo "SKIP: the AT-SPI bindings for Python are not installed"; exit 77; }
binary=$1
tree="$(cd "$(dirname "$0")" && pwd)/accessibility_tree.py"
FAILURE_SHOT="$PWD/accessibility-failure.png"
start_display
# A session bus of the test's own, which starts no service; the accessibility bus is started by
# hand on it, as a desktop session starts it.
start_bus
"$launcher" --launch-immediately >"$work/at-spi.log" 2>&1 &
track "$!"
within "the accessibility bus did not start" timeout 2 dbus-send --session --print-reply \
  --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress

mkdir "$work/prog"
cp "$binary" "$work/prog/lanvik"
ini="$work/prog/LANVIK.INI"
# STD greyed, as only the settings file can make it.
printf '[COMMON]\n00="/bin/echo"\n[/bin/echo]\nDOS="0"\nSTDOUT="2"\nSTDERR="0"\nVIEW="0"\n' >"$ini"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb "$work/prog/lanvik" >"$work/lanvik.log" 2>&1 &
app=$!
track "$app"
watch_stacks "$app"
tree() { "$python" -W ignore "$tree" "$@" || fail "read through AT-SPI, above; Lanvik said: $(cat "$work/lanvik.log")"; }

tree check-main
tree toggle STD
within "the accessible Toggle of the greyed STD did not check it: $(grep STDOUT "$ini")" \
  grep -qx 'STDOUT="1"' "$ini"
tree enabled View

tree press '設定（S）'
tree check-dialog 'Lanvik 設定'
tree press-in 'Lanvik 設定|中止（N）'
tree gone 'Lanvik 設定'

tree press '追加（A）'
tree check-dialog '実行ファイルの選択'
tree press-in '実行ファイルの選択|中止（N）'
tree gone '実行ファイルの選択'
echo "1 passed, 0 failed"

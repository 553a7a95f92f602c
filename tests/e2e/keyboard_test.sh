#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real window worked with the keyboard alone, as someone who uses no mouse works it: start
# (the keyboard is in the option text), type options, pick two files by typing their names in
# the picker, run, forget an executable (Shift+Delete in the open list), open and close both
# dialogs, quit. No pointer moves and nothing but the program gives a window the focus: under
# openbox, and on a bare X server, where no window manager hands out the keyboard.
# Usage: keyboard_test.sh LANVIK-BINARY openbox|bare
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool xprop dbus-daemon
binary=$1
desktop=$2
[ "$desktop" != openbox ] || needs openbox
FAILURE_SHOT="$PWD/keyboard-$desktop-failure.png"
start_display
start_bus

if [ "$desktop" = openbox ]; then start_openbox; fi

mkdir "$work/prog" "$work/files"
cp "$binary" "$work/prog/lanvik"
words="$work/words.sh"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"$0.out"\n' >"$words"
chmod +x "$words"
: >"$work/files/a b.txt"
: >"$work/files/c.txt"
: >"$work/files/d.txt"
ini="$work/prog/LANVIK.INI"
printf '%s\n' '[COMMON]' "00=\"$words\"" '01="/bin/true"' "[$words]" "OPTDIR=\"$work/files/\"" \
  'DOS="0"' 'STDOUT="0"' 'STDERR="0"' 'VIEW="0"' 'LFN="1"' '00="-old"' >"$ini"

QT_QPA_PLATFORM=xcb "$work/prog/lanvik" >"$work/lanvik.log" 2>&1 &
app=$!
track "$app"
watch_stacks "$app"
within "no main window" --log "$work/lanvik.log" window_of "$app" '^Lanvik '
window=$(window_of "$app" '^Lanvik ')
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# The one visible window besides the main window: a dialog.
other() { other_window_of "$app" "$window"; }
# Waits for a dialog to take the keyboard; sets `dialog`.
dialog_takes_keys() {
  within "no $1 took the keyboard" other
  dialog=$(other)
  within "the $1 did not take the keyboard" focused "$dialog"
  takes_keys "$dialog"
}
back_to_main() {
  within "the $1 stayed" eval "! other"
  within "the main window did not take the keyboard back after the $1" focused "$window"
  takes_keys "$window"
}
within "the main window did not take the keyboard" focused "$window"
takes_keys "$window"

# The last options are selected: typing replaces them.
xdotool type --delay 20 -- "-c beta"
xdotool key alt+o                        # 参照（&O）
dialog_takes_keys "file picker"
xdotool type --delay 20 '"a b.txt" "c.txt"'
xdotool key Return
back_to_main "file picker"
xdotool key alt+g                        # 実行(&G)
within "the program did not run" test -s "$words.out"
expected=$(printf '%s\n' -c beta "$work/files/a b.txt" "$work/files/c.txt" | sort)
[ "$(sort "$words.out")" = "$expected" ] || fail "the program got other words: $(cat "$words.out")"

# To the executable list: COM's access key, twice (it checks and unchecks the box), and one step
# back. Open the list, go down to /bin/true and forget it.
xdotool key alt+c
takes_keys "$window"
xdotool key alt+c
takes_keys "$window"
xdotool key shift+Tab
takes_keys "$window"
xdotool key F4
within "the executable list did not open" other
xdotool key --delay 200 Down shift+Delete
within "Shift+Delete did not forget /bin/true" --log "$ini" eval "! grep -qF /bin/true '$ini'"
grep -qxF "00=\"$words\"" "$ini" || fail "the executable that ran is not first: $(cat "$ini")"
xdotool key Escape

xdotool key alt+s                        # 設定（&S）
dialog_takes_keys "settings dialog"
[ "$(xdotool getwindowname "$dialog")" = "Lanvik 設定" ] || fail "not the settings dialog"
xdotool key alt+n                        # 中止（&N）
back_to_main "settings dialog"
xdotool key alt+a                        # 追加（&A）
dialog_takes_keys "entry dialog"
[ "$(xdotool getwindowname "$dialog")" = "実行ファイルの選択" ] || fail "not the entry dialog"
xdotool key alt+n
back_to_main "entry dialog"

xdotool key alt+q                        # 終了（&Q）
within "Alt+Q did not end Lanvik" eval "! alive $app"
grep -q '^WIDTH= ' "$ini" || fail "the quit stored no width: $(grep WIDTH "$ini")"
echo "1 passed, 0 failed"

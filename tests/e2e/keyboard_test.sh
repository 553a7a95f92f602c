#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real window worked with the keyboard alone, as someone who uses no mouse works it: start
# (the keyboard is in the option text), type options, pick two files by typing their names in
# the picker, run, forget an executable (Shift+Delete in the open list), open and close both
# dialogs, quit. No pointer moves and nothing but the program gives a window the focus: under
# openbox, and on a bare X server, where no window manager hands out the keyboard.
# Usage: keyboard_test.sh LANVIK-BINARY openbox|bare
set -euo pipefail
source "$(dirname "$0")/../support/needs.sh"
needs Xvfb xdotool xprop dbus-daemon
binary=$1
desktop=$2
[ "$desktop" != openbox ] || needs openbox
here=$PWD
work=$(mktemp -d)
app="" wm="" bus=""
cleanup() {
  local p
  for p in "$app" "$wm" "$bus" "${XVFB_PID:-}"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
FAILURE_SHOT="$here/keyboard-$desktop-failure.png"
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb

# A session bus of the test's own, which starts no service.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
{ read -r address; read -r bus; } < <(dbus-daemon --config-file="$work/bus.conf" --fork \
  --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$address

if [ "$desktop" = openbox ]; then
  openbox >"$work/openbox.log" 2>&1 &
  wm=$!
  within "openbox did not start" bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
fi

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
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lanvik ' | head -n 1) ||
  fail "no main window: $(cat "$work/lanvik.log")"
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# The one visible window besides the main window: a dialog.
other() { xdotool search --onlyvisible --name '.' 2>/dev/null | grep -vx "$window" | head -n 1; }
# Waits for a dialog to take the keyboard; sets `dialog`.
dialog_takes_keys() {
  within "no $1 took the keyboard" bash -c "[ -n \"\$(xdotool search --onlyvisible --name '.' | grep -vx $window)\" ]"
  dialog=$(other)
  within "the $1 did not take the keyboard" focused "$dialog"
  sleep 0.3  # Qt gives no outside sign of being ready for keys once it has the focus
}
back_to_main() {
  within "the $1 stayed" bash -c "[ -z \"\$(xdotool search --onlyvisible --name '.' | grep -vx $window)\" ]"
  within "the main window did not take the keyboard back after the $1" focused "$window"
  sleep 0.3
}
within "the main window did not take the keyboard" focused "$window"
sleep 0.5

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
sleep 0.3
xdotool key alt+c
sleep 0.3
xdotool key shift+Tab
sleep 0.3
xdotool key F4
sleep 0.5
xdotool key --delay 200 Down shift+Delete
within "Shift+Delete did not forget /bin/true: $(cat "$ini")" bash -c "! grep -qF '/bin/true' '$ini'"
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
within "Alt+Q did not end Lanvik" bash -c "! kill -0 $app"
app=""
grep -q '^WIDTH= ' "$ini" || fail "the quit stored no width: $(grep WIDTH "$ini")"
echo "1 passed, 0 failed"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Drives the real lanvik binary in a real window under Xvfb with xdotool: add an executable,
# check STD, type an option, run it, quit; start again and run what came back.
# Usage: e2e_test.sh LANVIK-BINARY   (on failure a screenshot is left as e2e-failure.png here)
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool xprop import
binary=$1
FAILURE_SHOT="$PWD/e2e-failure.png"  # what the screen showed when a check failed
start_display
# The settings file lives next to the program, so the program goes into its own folder.
cp "$binary" "$work/lanvik"
printf '#!/bin/sh\necho "hello $*"\n' > "$work/hello.sh"
chmod +x "$work/hello.sh"
ini="$work/LANVIK.INI"
twips() { echo $(( ($1 + 7) / 15 )); }  # to pixels at 96 dpi, as Xvfb has it

start() { start_lanvik "$work/lanvik" "$work/lanvik.log"; }
click() { xdotool mousemove --window "$window" "$(twips "$1")" "$(twips "$2")" click 1; }
quit() {
  ready_for_keys "$window"
  xdotool key alt+q
  within "Lanvik did not end" eval "! alive $app"
}

start
# Docks match the window to its menu entry by its class.
wmclass=$(sed -n 's/^StartupWMClass=//p' "$(dirname "$0")/../../resources/desktop/org.lanvik.Lanvik.desktop.in")
class=$(xprop -id "$window" WM_CLASS)
grep -qF "\"$wmclass\"" <<<"$class" || fail "the window's class is not the desktop entry's $wmclass: $class"
# 追加（&A）: the entry dialog opens empty; type the script's path and press 決定(&Y).
xdotool key alt+a
within "no entry dialog" other_window_of "$app" "$window"
dialog=$(other_window_of "$app" "$window")
[ "$(xdotool getwindowname "$dialog")" = '実行ファイルの選択' ] ||
  fail "the entry dialog is titled $(xdotool getwindowname "$dialog")"
ready_for_keys "$dialog"
xdotool type --delay 5 "$work/hello.sh"
xdotool key alt+y
within "the entry dialog stayed" eval "! other_window_of $app $window"
within "no section for the new executable" grep -qF "[$work/hello.sh]" "$ini"

ready_for_keys "$window"
click 1000 930              # STD
click 1000 1650             # the option text
xdotool key ctrl+a
xdotool type --delay 5 "world"
xdotool key alt+g           # 実行(&G)
within "no output in the result file" grep -qx "hello world" "$work/LVKTMP.TXT"
# The history is stored once the wait for the program has ended, a moment after its output.
within "the option did not go into the history" grep -qxF '00="world"' "$ini"

grep -qxF "00=\"$work/hello.sh\"" "$ini" || fail "COMMON 00 is not the executable"
section=$(sed -n "/^\[${work//\//\\/}\/hello.sh\]/,/^\[/p" "$ini")
for line in 'DOS="0"' 'STDOUT="1"' 'STDERR="0"' 'LFN="0"' '00="world"'; do
  grep -qxF "$line" <<<"$section" || fail "the section lacks $line: $section"
done
quit
# The first start stored TOP=0 and LEFT=0, which read as the " 0" quit would write: no change.
grep -qx 'TOP=0' "$ini" && grep -qx 'LEFT=0' "$ini" && grep -qx 'WIDTH= 3990' "$ini" ||
  fail "the geometry was not stored: $(grep -E '^(TOP|LEFT|WIDTH)=' "$ini")"

# Start again: the list, the STD box and the option history come back, and Enter runs them.
rm "$work/LVKTMP.TXT"
start
xdotool key Return
within "the second run wrote nothing" grep -qx "hello world" "$work/LVKTMP.TXT"
quit

# Start a third time: the focus is in the option text; three tabs reach 終了, and Enter presses
# 終了 itself.
rm "$work/LVKTMP.TXT"
start
xdotool key Tab Tab Tab Return
within "Enter on 終了 did not end Lanvik" eval "! alive $app"
[ ! -e "$work/LVKTMP.TXT" ] || fail "Enter on 終了 ran the program"
echo "1 passed, 0 failed"

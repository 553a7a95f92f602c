#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Words through the real window under Xvfb: a program in single quotes from a folder with
# blanks, options typed with the shell's quotes, and a file picked from a folder with blanks
# while LFN is off reach the program word by word; a quote left open is told in a message box
# and runs nothing.
# Usage: quoting_test.sh LANVIK-BINARY   (on failure a screenshot is left as quoting-failure.png)
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool import
binary=$1
FAILURE_SHOT="$PWD/quoting-failure.png"  # what the screen showed when a check failed
start_display
cp "$binary" "$work/lanvik"
mkdir "$work/my tools" "$work/my files"
printf '#!/bin/sh\nprintf "%%s\\n" "$@"\n' >"$work/my tools/words.sh"
chmod +x "$work/my tools/words.sh"
picked="$work/my files/a file.txt"
: >"$picked"
ini="$work/LANVIK.INI"
exec="'$work/my tools/words.sh'"
printf '[COMMON]\n00="%s"\n[%s]\nDOS="0"\nSTDOUT="1"\nSTDERR="0"\nVIEW="0"\nLFN="0"\n' \
  "$exec" "$exec" >"$ini"
printf 'OPTDIR="%s/"\n' "$work" >>"$ini"
twips() { echo $(( ($1 + 7) / 15 )); }  # to pixels at 96 dpi, as Xvfb has it
click() { xdotool mousemove --window "$window" "$(twips "$1")" "$(twips "$2")" click 1; }
# The one visible window besides the main window: a file dialog or a message box.
other() { other_window_of "$app" "$window"; }
shown() { other >/dev/null; }
gone() { ! other >/dev/null; }
options() {
  click 1000 1650
  xdotool key ctrl+a
  xdotool type --delay 5 "$1"
}

start_lanvik "$work/lanvik" "$work/lanvik.log"
options "'a b' c\\ d \"e  f\" "
xdotool key alt+o                  # 参照（&O）
within "no file picker" shown
picker=$(other)
ready_for_keys "$picker"
xdotool type --delay 5 "$picked"
xdotool key Return
within "the file picker stayed" gone
within "the picker did not remember the picked file's whole folder" \
  grep -qxF "OPTDIR=\"$work/my files/\"" "$ini"
ready_for_keys "$window"
xdotool key alt+g                  # 実行(&G)
within "the program's words never came" grep -qxF "$picked" "$work/LVKTMP.TXT"
expected=$(printf 'a b\nc d\ne  f\n%s' "$picked")
[ "$(cat "$work/LVKTMP.TXT")" = "$expected" ] ||
  fail "the program got other words: $(cat "$work/LVKTMP.TXT")"

# A quote left open: a message box, and the program does not run.
options "don't"
xdotool key alt+g
within "no message box" shown
[ "$(xdotool getwindowname "$(other)")" = Lanvik ] || fail "the message box is no Lanvik one"
[ ! -s "$work/LVKTMP.TXT" ] || fail "the program ran: $(cat "$work/LVKTMP.TXT")"
ready_for_keys "$(other)"
xdotool key Return
within "the message box stayed" gone
! grep -qF "don't" "$ini" || fail "a line that did not run went into the history"
echo "1 passed, 0 failed"

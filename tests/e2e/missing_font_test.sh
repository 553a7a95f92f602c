#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Without a Japanese font Lanvik says so once at start, in English, on standard error and in a
# message box over its window, naming the package to install; with the package's fonts it says
# nothing; asked to end while the message is open, it ends. Each start has a fontconfig of its
# own.
# Usage: missing_font_test.sh LANVIK-BINARY FALLBACK-FONTS.conf PACKAGE-FONTS.conf
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool xprop
binary=$1 fallback=$2 package=$3
start_display
cp "$binary" "$work/lanvik"
message='lanvik: No Japanese font is installed, so the Japanese texts show as boxes. Install one: sudo apt install fonts-ipafont-gothic'
box() {  # the message box over the main window, titled Lanvik
  local w
  for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    xprop -id "$w" _NET_WM_NAME | grep -xF '_NET_WM_NAME(UTF8_STRING) = "Lanvik"' >/dev/null && echo "$w" && return 0
  done
  return 1
}

for fonts in "$fallback" "$package"; do
  FONTCONFIG_FILE=$fonts "$work/lanvik" >"$work/lanvik.log" 2>&1 &
  app=$!
  track "$app"
  within "no main window" --log "$work/lanvik.log" window_of "$app" '^Lanvik '
  window=$(window_of "$app" '^Lanvik ')
  if [ "$fonts" = "$fallback" ]; then
    within "no message box without a Japanese font" box
    xdotool windowfocus --sync "$(box)"
    xdotool key Return
    within "the message box stayed" bash -c "app=$app; $(declare -f box); ! box"
    [ "$(grep -cxF "$message" "$work/lanvik.log")" -eq 1 ] ||
      fail "standard error did not say it once: $(cat "$work/lanvik.log")"
  else
    sleep 1  # time enough for a box to appear
    ! box >/dev/null || fail "a message box with the package's fonts"
    ! grep -q 'Japanese font' "$work/lanvik.log" || fail "it said: $(cat "$work/lanvik.log")"
  fi
  ready_for_keys "$window"
  xdotool key alt+q
  within "Lanvik did not end" eval "! alive $app"
done
# Asked to end (kill -TERM, as a session's end does) while that message is open, before the
# event loop has started: the program ends, with status 0.
FONTCONFIG_FILE=$fallback "$work/lanvik" >"$work/lanvik.log" 2>&1 &
app=$!
track "$app"
within "no message box without a Japanese font" box
kill -TERM "$app"
within "Lanvik did not end when asked with its message open" eval "! alive $app"
status=0
wait "$app" || status=$?
[ "$status" -eq 0 ] || fail "asked to end with its message open, the status was $status"
echo "2 passed, 0 failed"

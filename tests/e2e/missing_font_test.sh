#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Without a Japanese font Lanvik says so once at start, in English, on standard error and in a
# message box over its window, naming the package to install; with the package's fonts it says
# nothing. Each start has a fontconfig of its own.
# Usage: missing_font_test.sh LANVIK-BINARY FALLBACK-FONTS.conf PACKAGE-FONTS.conf
set -euo pipefail
source "$(dirname "$0")/../support/needs.sh"
needs Xvfb xdotool xprop
binary=$1 fallback=$2 package=$3
work=$(mktemp -d)
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "${XVFB_PID:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb
cp "$binary" "$work/lanvik"
message='lanvik: No Japanese font is installed, so the Japanese texts show as boxes. Install one: sudo apt install fonts-ipafont-gothic'
box() {  # the message box over the main window, titled Lanvik
  local w
  for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    xprop -id "$w" _NET_WM_NAME | grep -qxF '_NET_WM_NAME(UTF8_STRING) = "Lanvik"' && echo "$w" && return 0
  done
  return 1
}

for fonts in "$fallback" "$package"; do
  FONTCONFIG_FILE=$fonts "$work/lanvik" >"$work/lanvik.log" 2>&1 &
  app=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lanvik ' | head -n 1) ||
    fail "no main window: $(cat "$work/lanvik.log")"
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
  xdotool windowfocus --sync "$window"
  xdotool key alt+q
  within "Lanvik did not end" bash -c "! kill -0 $app"
  app=""
done
echo "1 passed, 0 failed"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A real click on the title bar's maximise button, under openbox (which shows the button whatever
# the window's hints say) and under Weston's X11 backend on Xvfb (Lanvik a Wayland client that
# draws its own title bar): every window of Lanvik lives on, and the main window's buttons
# follow its new width to its right edge. Quitting the maximised window stores the place and width
# it had before, not the screen's (under Wayland, where a window's place is not known, the stored
# place is kept).
# Usage: maximise_test.sh LANVIK-BINARY openbox|weston
#   (on failure a screenshot is left as maximise-failure.png)
set -euo pipefail
source "$(dirname "$0")/../support/needs.sh"
binary=$1 desktop=$2
needs Xvfb xdotool xwininfo xprop import convert "$desktop"  # each desktop's test needs only its own
here=$PWD
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
FAILURE_SHOT="$here/maximise-failure.png"  # what the screen showed when a check failed
cp "$binary" "$work/lanvik"
stored='[COMMON]
TOP= 1500
LEFT= 3000
WIDTH= 6000'
printf '%s\n' "$stored" >"$work/LANVIK.INI"
# Quits with 終了 (Alt+Q) and checks that the window's place and width of before were stored.
quit_stores_the_normal_geometry() {
  xdotool key alt+q
  within "Lanvik did not end at 終了" bash -c "! kill -0 $app"
  [ "$(cat "$work/LANVIK.INI")" = "$stored" ] ||
    fail "the maximised window's quit stored: $(cat "$work/LANVIK.INI")"
}
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb 1280x800x24
pids+=("$XVFB_PID")

# Whether a button stands at the right edge of a window's inside (LEFT TOP WIDTH, in pixels on
# the screen), where the first row's right column of buttons belongs: the band there is not the
# bare window background.
right_column_shown() {
  local shot=$1 left=$2 top=$3 width=$4 spread
  spread=$(convert "$shot" -crop "60x16+$((left + width - 75))+$((top + 6))" +repage \
    -colorspace gray -format '%[fx:standard_deviation]' info:)
  awk -v s="$spread" 'BEGIN { exit !(s > 0.02) }'
}

if [ "$desktop" = openbox ]; then
# The frame's maximise button.
openbox >"$work/openbox.log" 2>&1 &
pids+=("$!")
within "openbox did not start" bash -c "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q \"window id\""
QT_QPA_PLATFORM=xcb start_lanvik "$work/lanvik" "$work/openbox-lanvik.log"
pids+=("$app")
geometry() {  # LEFT TOP WIDTH HEIGHT of the window's inside
  xwininfo -id "$window" |
    awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width/ {w=$2}
         /Height/ {h=$2} END {print x, y, w, h}'
}
read -r left top width height < <(geometry)
read -r _ right above _ < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
# openbox's default title bar: iconify, maximise, close at its right end, 16 pixels apart.
xdotool mousemove "$((left + width + right - 27))" "$((top - above / 2))" click 1
within "openbox did not maximise the window" bash -c \
  "xprop -id $window _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_HORZ"
within "the maximised window is not as wide as the screen" bash -c \
  "xwininfo -id $window | awk '/Width/ {exit !(\$2 >= 1270)}'"
sleep 0.5  # the new width painted
kill -0 "$app" || fail "Lanvik ended when openbox maximised it"
read -r left top width newHeight < <(geometry)
[ "$newHeight" = "$height" ] || fail "the height became $newHeight instead of staying $height"
import -window root "$work/openbox.png"
right_column_shown "$work/openbox.png" "$left" "$top" "$width" ||
  fail "under openbox the maximised window's buttons did not follow its width"
xdotool windowfocus --sync "$window"
sleep 0.5
quit_stores_the_normal_geometry
echo "1 passed, 0 failed"
exit 0
fi

# Weston's X11 backend: the window's own title bar, drawn by Qt.
socket="lanvik-maximise-$$"
weston --backend=x11-backend.so --socket="$socket" --idle-time=0 --width=1024 --height=768 \
  >"$work/weston.log" 2>&1 &
pids+=("$!")
within "Weston did not start" test -S "$XDG_RUNTIME_DIR/$socket"
output_window() { xwininfo -root -children | awk '/"Weston Compositor/ {print $1; exit}'; }
output_shown() { [ -n "$(output_window)" ]; }
within "no Weston output window: $(tail -5 "$work/weston.log")" output_shown
# Weston follows the pointer from the moment it enters its window: the pointer, where the server
# started it (inside), is taken out of the window and brought back in.
xdotool mousemove 1200 790
sleep 0.2
panel=34  # Weston's panel, and a row below it
park() { xdotool mousemove 700 3; }  # the pointer on the panel, out of the way
# Qt's title bar takes a click once the pointer has come onto it.
press() {
  xdotool mousemove "$1" "$2"
  sleep 0.3
  xdotool click 1
}

# The bounding box (WIDTH HEIGHT LEFT TOP) of the window background's colour below the panel:
# Lanvik's windows on Weston's patterned desktop.
window_box() {
  park
  import -window root "$work/weston.png"
  convert "$work/weston.png" -crop "1024x$((768 - panel))+0+$panel" +repage -fill black -fuzz 2% \
    +opaque '#efefef' -trim -format '%w %h %X %Y\n' info: | tr -d '+'
}
main_shown() { read -r w _ _ _ < <(window_box) && [ "$w" -gt 100 ]; }
(cd "$work" && WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland exec ./lanvik) \
  >"$work/wayland-lanvik.log" 2>&1 &
app=$!
pids+=("$app")
within "no main window under Weston" main_shown
sleep 2
read -r w h x y < <(window_box)
# Qt's title bar: 30 pixels high, its maximise button 39 pixels left of the window's right edge.
# A click that Qt's title bar did not take yet (it can miss the first pointer entry) is given
# again; the window must be maximised, and alive, at the end.
maximised() { read -r w _ _ _ < <(window_box) && [ "$w" -ge 1000 ]; }
for _ in 1 2 3; do
  press "$((x + w - 39))" "$((panel + y + 15))"
  for _ in $(seq 20); do
    maximised && break 2
    kill -0 "$app" 2>/dev/null || break 2
    sleep 0.1
  done
done
kill -0 "$app" || fail "Lanvik ended when Weston maximised it: $(cat "$work/wayland-lanvik.log")"
within "the main window was not maximised" maximised
kill -0 "$app" || fail "Lanvik ended when Weston maximised it: $(cat "$work/wayland-lanvik.log")"
sleep 0.5
read -r w h x y < <(window_box)
right_column_shown "$work/weston.png" "$((x + 3))" "$((panel + y + 30))" "$((w - 6))" ||
  fail "under Weston the maximised window's buttons did not follow its width"

# The two dialogs, each found by the focus frame of its first field (the one blue frame on the
# screen once the main window's buttons, whose default button has a frame of that blue too, are
# left out; its place in the dialog's inside, in pixels, is given), then maximised the same way.
field_box() {
  park
  import -window root "$work/weston.png"
  convert "$work/weston.png" -fill black \
    -draw "rectangle $((x + w - 300)),$((panel + y)) $((x + w)),$((panel + y + 230))" \
    -fuzz 3% +opaque 'srgb(38,112,158)' -trim -format '%X %Y\n' info: | tr -d '+'
}
maximise_dialog() {  # OPEN NAME FIELD-LEFT FIELD-TOP
  local open=$1 name=$2 fieldLeft=$3 fieldTop=$4 fx fy
  $open
  for _ in $(seq 100); do
    read -r fx fy < <(field_box) && [ "$fx" -gt 30 ] && break
    sleep 0.1
  done
  [ "${fx:-0}" -gt 30 ] || fail "no $name under Weston"
  sleep 0.3
  read -r fx fy < <(field_box)
  # The dialog's inside is 294 pixels wide; the title bar is Qt's, as on the main window.
  press "$((fx - fieldLeft + 294 - 37))" "$((fy - fieldTop - 15))"
  for _ in $(seq 100); do
    read -r fx fy < <(field_box) && [ "$fx" -le 30 ] && break
    sleep 0.1
  done
  [ "$fx" -le 30 ] || fail "the $name was not maximised"
  kill -0 "$app" || fail "Lanvik ended when Weston maximised the $name: $(cat "$work/wayland-lanvik.log")"
  xdotool key Escape
  sleep 0.5
}
# Each dialog by its button in the maximised window: 追加 and 設定, 105 pixels left of its right
# edge, in the rows of 修正 and 実行.
add() { press "$((x + w - 105))" "$((panel + y + 42))"; }
settings() { press "$((x + w - 105))" "$((panel + y + 172))"; }
maximise_dialog add "entry dialog" 4 32
sleep 0.5
maximise_dialog settings "settings dialog" 8 24
sleep 0.5
kill -0 "$app" || fail "Lanvik ended: $(cat "$work/wayland-lanvik.log")"
# Back in the maximised main window, which has the keyboard again.
quit_stores_the_normal_geometry
echo "1 passed, 0 failed"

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
source "$(dirname "$0")/../support/e2e.sh"
binary=$1 desktop=$2
needs Xvfb xdotool xwininfo xprop import convert "$desktop"  # each desktop's test needs only its own
FAILURE_SHOT="$PWD/maximise-failure.png"  # what the screen showed when a check failed
cp "$binary" "$work/lanvik"
stored='[COMMON]
TOP= 1500
LEFT= 3000
WIDTH= 6000'
printf '%s\n' "$stored" >"$work/LANVIK.INI"
# Checks, once Lanvik has ended at 終了 (Alt+Q), that the window's place and width of before were
# stored.
stored_the_normal_geometry() {
  within "Lanvik did not end at 終了" eval "! alive $app"
  [ "$(cat "$work/LANVIK.INI")" = "$stored" ] ||
    fail "the maximised window's quit stored: $(cat "$work/LANVIK.INI")"
}
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
start_display 1280x800x24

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
start_openbox
QT_QPA_PLATFORM=xcb start_lanvik "$work/lanvik" "$work/openbox-lanvik.log"
geometry() {  # LEFT TOP WIDTH HEIGHT of the window's inside
  local info
  info=$(xwininfo -id "$window") || return 1
  awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width/ {w=$2}
       /Height/ {h=$2} END {print x, y, w, h}' <<<"$info"
}
read -r left top width height < <(geometry)
read -r _ right above _ < <(xprop -id "$window" _NET_FRAME_EXTENTS | tr -d ',' | awk '{print $3, $4, $5, $6}')
# openbox's default title bar: iconify, maximise, close at its right end, 16 pixels apart.
xdotool mousemove "$((left + width + right - 27))" "$((top - above / 2))" click 1
maximised_state() {
  local state
  state=$(xprop -id "$window" _NET_WM_STATE) && grep -q _NET_WM_STATE_MAXIMIZED_HORZ <<<"$state"
}
within "openbox did not maximise the window" maximised_state
as_wide_as_the_screen() { read -r _ _ width _ < <(geometry) && [ "$width" -ge 1270 ]; }
within "the maximised window is not as wide as the screen" as_wide_as_the_screen
alive "$app" || fail "Lanvik ended when openbox maximised it"
read -r left top width newHeight < <(geometry)
[ "$newHeight" = "$height" ] || fail "the height became $newHeight instead of staying $height"
# The new width painted, with the buttons at its right edge.
painted_to_the_right_edge() {
  import -window root "$work/openbox.png" && right_column_shown "$work/openbox.png" "$left" "$top" "$width"
}
within "under openbox the maximised window's buttons did not follow its width" painted_to_the_right_edge
ready_for_keys "$window"
xdotool key alt+q
stored_the_normal_geometry
echo "1 passed, 0 failed"
exit 0
fi

# Weston's X11 backend: the window's own title bar, drawn by Qt.
socket="lanvik-maximise-$$"
weston --backend=x11-backend.so --socket="$socket" --idle-time=0 --width=1024 --height=768 \
  >"$work/weston.log" 2>&1 &
track "$!"
watch_stacks "$!"
within "Weston did not start" test -S "$XDG_RUNTIME_DIR/$socket"
output_window() {
  local tree
  tree=$(xwininfo -root -children) || return 1
  awk '/"Weston Compositor/ {print $1; exit}' <<<"$tree"
}
output_shown() { [ -n "$(output_window)" ]; }
within "no Weston output window" --log "$work/weston.log" output_shown
# Weston follows the pointer from the moment it enters its window: the pointer, where the server
# started it (inside), is taken out of the window and brought back in (the server tells Weston of
# both in their order).
xdotool mousemove 1200 790
panel=34  # Weston's panel, and a row below it
park() { xdotool mousemove 700 3; }  # the pointer on the panel, out of the way

# The bounding box (WIDTH HEIGHT LEFT TOP) of the window background's colour below the panel:
# Lanvik's windows on Weston's patterned desktop.
window_box() {
  park
  import -window root "$work/weston.png"
  convert "$work/weston.png" -crop "1024x$((768 - panel))+0+$panel" +repage -fill black -fuzz 2% \
    +opaque '#efefef' -trim -format '%w %h %X %Y\n' info: | tr -d '+'
}
main_shown() { read -r w _ _ _ < <(window_box) && [ "$w" -gt 100 ]; }
# The same box in two screenshots one after the other: the window has come to rest.
box_at_rest() {
  local first second
  first=$(window_box) && second=$(window_box) && [ "$first" = "$second" ] && [ -n "$first" ]
}
# Presses the mouse button at X Y until the condition holds: Qt's title bar can miss the first
# pointer entry, so a click it did not take is given again (one that was taken changes the
# screen within a few seconds, and is never given twice).
press_until() {
  local condition=$1 px=$2 py=$3 deadline
  deadline=$(($(now_ms) + E2E_PATIENCE * 1000))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    xdotool mousemove "$px" "$py" click 1
    wait_until 5 "$condition" && return 0
    alive "$app" || return 1
  done
  return 1
}
(cd "$work" && WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland exec ./lanvik) \
  >"$work/wayland-lanvik.log" 2>&1 &
app=$!
track "$app"
within "no main window under Weston" main_shown
within "the main window did not come to rest under Weston" box_at_rest
read -r w h x y < <(window_box)
# Qt's title bar: 30 pixels high, its maximise button 39 pixels left of the window's right edge.
maximised() { read -r w _ _ _ < <(window_box) && [ "$w" -ge 1000 ]; }
press_until maximised "$((x + w - 39))" "$((panel + y + 15))" ||
  fail "the main window was not maximised (alive: $(alive "$app" && echo yes || echo no)): $(cat "$work/wayland-lanvik.log")"
alive "$app" || fail "Lanvik ended when Weston maximised it: $(cat "$work/wayland-lanvik.log")"
within "the main window did not come to rest maximised" box_at_rest
read -r w h x y < <(window_box)
main_painted_to_the_right_edge() {
  window_box >/dev/null &&
    right_column_shown "$work/weston.png" "$((x + 3))" "$((panel + y + 30))" "$((w - 6))"
}
within "under Weston the maximised window's buttons did not follow its width" \
  main_painted_to_the_right_edge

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
field_at() { read -r fx fy < <(field_box) && [ "$fx" "$1" 30 ]; }
dialog_shown() { field_at -gt; }
dialog_maximised() { field_at -le; }
field_at_rest() {
  local first second
  first=$(field_box) && second=$(field_box) && [ "$first" = "$second" ]
}
maximise_dialog() {  # BUTTON-X BUTTON-Y NAME FIELD-LEFT FIELD-TOP
  local bx=$1 by=$2 name=$3 fieldLeft=$4 fieldTop=$5 fx fy maximisedField
  press_until dialog_shown "$bx" "$by" || fail "no $name under Weston"
  within "the $name did not come to rest" field_at_rest
  read -r fx fy < <(field_box)
  # The dialog's inside is 294 pixels wide; the title bar is Qt's, as on the main window.
  press_until dialog_maximised "$((fx - fieldLeft + 294 - 37))" "$((fy - fieldTop - 15))" ||
    fail "the $name was not maximised"
  alive "$app" || fail "Lanvik ended when Weston maximised the $name: $(cat "$work/wayland-lanvik.log")"
  maximisedField=$(field_box)
  xdotool key Escape
  dialog_gone() { [ "$(field_box)" != "$maximisedField" ]; }
  within "the $name did not close at Escape" dialog_gone
}
# Each dialog by its button in the maximised window: 追加 and 設定, 105 pixels left of its right
# edge, in the rows of 修正 and 実行.
maximise_dialog "$((x + w - 105))" "$((panel + y + 42))" "entry dialog" 4 32
maximise_dialog "$((x + w - 105))" "$((panel + y + 172))" "settings dialog" 8 24
alive "$app" || fail "Lanvik ended: $(cat "$work/wayland-lanvik.log")"
# Back in the maximised main window, which takes the keyboard again once Weston gives it back:
# 終了 is pressed until Lanvik ends.
quit_pressed() {
  xdotool key alt+q
  wait_until 2 eval "! alive $app"
}
within "Lanvik did not end at 終了" quit_pressed
stored_the_normal_geometry
echo "1 passed, 0 failed"

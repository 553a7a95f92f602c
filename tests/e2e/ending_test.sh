#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lanvik ends when its display server or compositor goes away, after it has written its
# settings file and run a program (so its helper threads are alive): under Xvfb and under a
# headless Weston. Usage: ending_test.sh LANVIK-BINARY
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool weston
binary=$1
# The program that runs long writes its pid beside itself, to be ended by that pid alone.
runs_long="$work/runs-long.sh"
cp "$binary" "$work/lanvik"
printf '[COMMON]\n00="/bin/true"\n' > "$work/LANVIK.INI"
printf '#!/bin/sh\necho $$ >"$0.pid"\nexec sleep 30\n' > "$runs_long"
chmod +x "$runs_long"

# The program must end once its server has gone, rather than live on without a screen.
ends_soon() {
  local app=$1 what=$2
  wait_until "$E2E_PATIENCE" eval "! alive $app" ||
    fail "Lanvik still runs $E2E_PATIENCE seconds after $what went away"
}

# Starts a virtual display and Lanvik on it, and presses Enter: the first executable runs.
run_under_x11() {
  start_display
  QT_QPA_PLATFORM=xcb start_lanvik "$work/lanvik" "$work/x11.log"
  xdotool key Return
}

# X11: a run first (Enter runs /bin/true), then the server is killed.
run_under_x11
within "the run stored no history" grep -q '^00=" "$' "$work/LANVIK.INI"
kill -9 "$XVFB_PID"
ends_soon "$app" "the X server"

# X11 again, while a run waits for a program that takes long: the wait keeps handling the
# window's events, so it sees the server go too.
printf '[COMMON]\n00="%s"\n[%s]\nDOS="0"\n' "$runs_long" "$runs_long" > "$work/LANVIK.INI"
run_under_x11
within "the run did not start" test -s "$runs_long.pid"
track "$(cat "$runs_long.pid")"
kill -9 "$XVFB_PID"
ends_soon "$app" "the X server, during a run,"
unset DISPLAY

# Wayland: the first start writes the settings file, then the compositor is killed.
rm "$work/LANVIK.INI"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
socket="lanvik-test-$$"
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$work/weston.log" 2>&1 &
weston=$!
track "$weston"
within "Weston did not start" test -S "$XDG_RUNTIME_DIR/$socket"
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$work/lanvik" >"$work/wayland.log" 2>&1 &
app=$!
track "$app"
within "the first start under Wayland wrote no settings file" grep -q '^EDITOR=' "$work/LANVIK.INI"
kill -9 "$weston"
ends_soon "$app" "the compositor"
echo "1 passed, 0 failed"

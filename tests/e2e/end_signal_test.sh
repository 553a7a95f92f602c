#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The system asks the real window to end (kill -TERM, kill -HUP) with a change pending, one that
# could not be written while the settings file was read-only: the change and the window's place
# are stored as 終了 stores them; what still cannot be stored is said on standard error; a second
# signal ends the program at once. The window runs as nobody when the tests run as root, so that
# a read-only file is one it cannot write. Usage: end_signal_test.sh LANVIK-BINARY
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool xprop setpriv flock
binary=$1
chmod 755 "$work"
FAILURE_SHOT="$PWD/end-signal-failure.png"
start_display

prog="$work/prog"
mkdir "$prog"
cp "$binary" "$prog/lanvik"
ini="$prog/LANVIK.INI"
printf '[COMMON]\nTOP=0\nLEFT=-300\nWIDTH=4140\n00="/bin/echo"\n[/bin/echo]\nDOS="0"\nSTDOUT="0"\n' >"$ini"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R 65534:65534 "$prog"
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# Under the sanitizers, the bus library keeps an allocation of its own for a user without a bus,
# and a leak report would change the exit status this test checks; leaks of the program's own
# code are looked for in the same endings in process (the app tests).
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
twips() { echo $(( ($1 + 7) / 15 )); }
start() {
  "${as_user[@]}" env QT_QPA_PLATFORM=xcb DISPLAY="$DISPLAY" "$prog/lanvik" >"$work/lanvik.log" 2>&1 &
  app=$!
  track "$app"
  within "no main window" --log "$work/lanvik.log" window_of "$app" '^Lanvik '
  window=$(window_of "$app" '^Lanvik ')
  ready_for_keys "$window"
}
# Clicks STD, whose change cannot be written now, and dismisses the message that says so.
change_std() {
  xdotool mousemove --window "$window" "$(twips 1000)" "$(twips 930)" click 1
  local box
  within "the failed write was not told" window_of "$app" '^Lanvik$'
  box=$(window_of "$app" '^Lanvik$')
  ready_for_keys "$box"
  xdotool key Return
  within "the message box stayed" eval "! window_of $app '^Lanvik\$'"
}
# Waits for the program to end; its exit status goes into `status`.
ended() {
  within "Lanvik did not end after $1" eval "! alive $app"
  status=0
  wait "$app" || status=$?
}
std() {
  local section
  section=$(sed -n '/^\[\/bin\/echo\]/,/^\[/p' "$ini")
  grep '^STDOUT=' <<<"$section"
}

# Read-only while STD changes, writable again before the signal: the signal stores the change.
start
chmod 0444 "$ini"
change_std
[ "$(std)" = 'STDOUT="0"' ] || fail "the read-only file was written: $(std)"
chmod 0644 "$ini"
kill -TERM "$app"
ended SIGTERM
[ "$status" -eq 0 ] || fail "SIGTERM ended Lanvik with status $status: $(cat "$work/lanvik.log")"
[ "$(std)" = 'STDOUT="1"' ] || fail "the change is not in the file: $(std)"
grep -qx "LEFT= 0" "$ini" || fail "the window's place was not stored: $(grep LEFT "$ini")"

# Still read-only at SIGHUP: what is lost is said on standard error.
start
chmod 0444 "$ini"
change_std
kill -HUP "$app"
ended SIGHUP
[ "$(std)" = 'STDOUT="1"' ] || fail "the read-only file was written: $(std)"
grep -qF 'lanvik: 保存できなかった変更があります。終了すると失われます: ' "$work/lanvik.log" ||
  fail "the lost change was not told: $(cat "$work/lanvik.log")"
chmod 0644 "$ini"

# A second signal while the first waits for the file (another program holds its folder's lock
# for good) ends Lanvik at once, as the signal does.
start
# The holder is the sleep itself, so that ending it by its id lets the lock go.
(exec 9<"$prog" && flock 9 && exec sleep 60) >/dev/null 2>&1 &
holder=$!
track "$holder"
within "the folder's lock was not taken" eval "! flock -n '$prog' true"
change_std
kill -TERM "$app"
# The first signal is taken while the write it makes waits for the lock (on a wait that the
# failed write left, so nothing outside shows it): a moment later comes the second.
sleep 0.3
kill -TERM "$app"
ended "the second SIGTERM"
[ "$status" -eq 143 ] || fail "the second SIGTERM did not end Lanvik as the signal does: $status"
[ "$(std)" = 'STDOUT="1"' ] || fail "the locked file was written: $(std)"
echo "1 passed, 0 failed"

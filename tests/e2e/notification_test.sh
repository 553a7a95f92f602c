#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How a run ended, told to the desktop, through the real window: a private session bus started
# here, with the tests' notification service on it. A program that fails with a status is told
# at normal urgency, its command line escaped for a server that shows body markup; Escape stops
# waiting for one that runs on, which is told critically. With no notification service, and with
# no session bus at all, a failed run is told in a message box of the main window; so is an
# editor that cannot show the result file.
# Usage: notification_test.sh LANVIK-BINARY FAKE-NOTIFICATIONS-BINARY
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool xprop dbus-daemon
binary=$1
fake_service=$2
start_display
cp "$binary" "$work/lanvik"
printf '#!/bin/sh\nexit 2\n' >"$work/fail.sh"
# A program that runs on, and says which process it is.
printf '#!/bin/sh\necho $$ >"$0.pid"\nexec sleep 31\n' >"$work/runs-on.sh"
chmod +x "$work/fail.sh" "$work/runs-on.sh"
ini="$work/LANVIK.INI"

# A bus of the test's own, which starts nothing: a notification service installed on this
# machine is never started in place of the test's.
start_bus
address=$DBUS_SESSION_BUS_ADDRESS
start_service() {
  DBUS_SESSION_BUS_ADDRESS=$address "$fake_service" "$@" >"$work/service.log" 2>&1 &
  service=$!
  track "$service"
  within "the notification service did not start" --log "$work/service.log" \
    grep -qx ready "$work/service.log"
}
start() { start_lanvik "$work/lanvik" "$work/lanvik.log"; }
stop() {
  kill "$app"
  wait "$app" 2>/dev/null || true
}
# The message box of the main window: visible, titled Lanvik, transient for the main window.
box_of_main_window() {
  local box owner
  box=$(window_of "$app" '^Lanvik$') || return 1
  owner=$(xprop -id "$box" WM_TRANSIENT_FOR)
  grep -qi "window id # $(printf '0x%x' "$window")$" <<<"$owner"
}

# A program that ends with status 2, its options full of what markup would take for its own.
start_service --markup
printf '[COMMON]\n00="%s"\n[%s]\n00="< in > out & echo"\n' "$work/fail.sh" "$work/fail.sh" >"$ini"
DBUS_SESSION_BUS_ADDRESS=$address start
xdotool key Return
within "no notification of the failed run" --log "$work/service.log" \
  grep -qF 'summary=fail.sh: 終了コード 2（' "$work/service.log"
grep -qF "urgency=1(y) " "$work/service.log" ||
  fail "a status of the program's own is critical: $(cat "$work/service.log")"
grep -qF "body=$work/fail.sh &lt; in &gt; out &amp; echo" "$work/service.log" ||
  fail "the body is not escaped: $(cat "$work/service.log")"
stop

# Escape while waiting for a program that runs on: the wait ends at once, the history is stored.
printf '[COMMON]\n00="%s"\n[%s]\nDOS="0"\n00="31"\n' "$work/runs-on.sh" "$work/runs-on.sh" >"$ini"
DBUS_SESSION_BUS_ADDRESS=$address start
xdotool key Return
within "the program did not start" test -s "$work/runs-on.sh.pid"
sleeper=$(cat "$work/runs-on.sh.pid")
track "$sleeper"
# The window may not be waiting yet when the program has started: Escape is pressed until the
# wait ends (the window itself does nothing with it).
escape_ended_the_wait() {
  xdotool key Escape
  grep -qF 'summary=runs-on.sh: ' "$work/service.log"
}
within "Escape did not end the wait" escape_ended_the_wait
grep -qF '秒たっても終わっていません' "$work/service.log" || fail "the notice does not say it runs on"
grep -qF "urgency=2(y) " "$work/service.log" || fail "a run that outlives the wait is not critical"
kill -0 "$sleeper" || fail "the program was stopped"
kill "$sleeper"
stop

# An editor that fails at once, as xdg-open does on a desktop without a graphical editor: a
# message box of the main window says so, and the result file stays.
printf '#!/bin/sh\necho "x-terminal-emulator: not found" >&2\nexit 1\n' >"$work/no-terminal.sh"
chmod +x "$work/no-terminal.sh"
{
  printf '[COMMON]\n00="/bin/echo"\nEDITOR="%s"\n' "$work/no-terminal.sh"
  printf '[/bin/echo]\nDOS="0"\nSTDOUT="1"\nSTDERR="0"\nVIEW="1"\nLFN="0"\n00="hello"\n'
} >"$ini"
DBUS_SESSION_BUS_ADDRESS=$address start
xdotool key Return
within "no message box of the main window for the failed editor" box_of_main_window
grep -qx hello "$work/LVKTMP.TXT" || fail "the result file is gone"
stop

# No notification service on the bus (it answers ServiceUnknown): the message box tells it.
kill "$service"
wait "$service" 2>/dev/null || true
printf '[COMMON]\n00="sh -c "exit 3""\n' >"$ini"
DBUS_SESSION_BUS_ADDRESS=$address start
xdotool key Return
within "no message box of the main window without a notification service" box_of_main_window
kill -0 "$app" || fail "Lanvik ended"
stop

# No session bus at all: the message box tells it too, and the run's history is stored.
printf '[COMMON]\n00="%s"\n' "$work/fail.sh" >"$ini"
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" start
xdotool key Return
within "the run without a bus stored no history" grep -q '^00=" "$' "$ini"
within "no message box of the main window without a bus" box_of_main_window
kill -0 "$app" || fail "Lanvik ended"
echo "1 passed, 0 failed"

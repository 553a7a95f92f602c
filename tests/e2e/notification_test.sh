#!/usr/bin/env bash
# How a run ended, told to the desktop, through the real window: a private session bus started
# here, with dbus-monitor watching for the Notify call. A program that fails is told; Escape
# stops waiting for one that runs on, which is told too; without a session bus nothing fails.
# Usage: notification_test.sh LANVIK-BINARY
set -euo pipefail
source "$(dirname "$0")/../support/needs.sh"
needs Xvfb xdotool dbus-daemon dbus-monitor
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
app="" monitor="" bus=""
# The program that runs on writes its pid beside itself: it is ended by that pid, never by a
# name another test's or user's program could have.
runs_on="$work/runs-on.sh"
cleanup() {
  local p
  for p in "$app" "$monitor" "$bus" "${XVFB_PID:-}" "$(cat "$runs_on.pid" 2>/dev/null)"; do
    [ -n "$p" ] && kill "$p" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
source "$here/../../scripts/xvfb.sh"
start_xvfb
cp "$binary" "$work/lanvik"
printf '#!/bin/sh\nexit 2\n' >"$work/fail.sh"
printf '#!/bin/sh\necho $$ >"$0.pid"\nexec sleep 31\n' >"$runs_on"
chmod +x "$work/fail.sh" "$runs_on"
ini="$work/LANVIK.INI"

{ read -r address; read -r bus; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
dbus-monitor --address "$address" "type='method_call',interface='org.freedesktop.Notifications'" \
  >"$work/monitor.log" 2>&1 &
monitor=$!
# It has become a monitor when it has lost its own name on the bus.
within "dbus-monitor did not start watching" grep -q 'member=NameLost' "$work/monitor.log"

start() { start_lanvik "$work/lanvik" "$work/lanvik.log"; }
stop() {
  kill "$app"
  wait "$app" 2>/dev/null || true
  app=""
}

# A program that ends with status 2.
printf '[COMMON]\n00="%s"\n' "$work/fail.sh" >"$ini"
DBUS_SESSION_BUS_ADDRESS=$address start
xdotool key Return
within "no notification of the failed run: $(cat "$work/monitor.log")" \
  grep -qF 'string "fail.sh: 終了コード 2（' "$work/monitor.log"
grep -qF 'string "org.lanvik.Lanvik"' "$work/monitor.log" || fail "the notification names no icon"
stop

# Escape while waiting for a program that runs on: the wait ends at once, the history is stored.
printf '[COMMON]\n00="%s"\n[%s]\nDOS="0"\n' "$runs_on" "$runs_on" >"$ini"
DBUS_SESSION_BUS_ADDRESS=$address start
xdotool key Return
within "the program did not start" test -s "$runs_on.pid"
# The window may not be waiting yet when the program has started: Escape is pressed until the
# wait ends (the window itself does nothing with it).
escape_ended_the_wait() {
  xdotool key Escape
  grep -qF 'string "runs-on.sh: ' "$work/monitor.log"
}
within "Escape did not end the wait" escape_ended_the_wait
grep -qF '秒たっても終わっていません' "$work/monitor.log" || fail "the notice does not say it runs on"
kill -0 "$(cat "$runs_on.pid")" || fail "the program was stopped"
stop

# No session bus at all: the run goes on as ever, and no message box comes.
printf '[COMMON]\n00="%s"\n' "$work/fail.sh" >"$ini"
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" start
xdotool key Return
within "the run without a bus stored no history" grep -q '^00=" "$' "$ini"
! xdotool search --onlyvisible --name '^Lanvik$' >/dev/null 2>&1 || fail "a message box appeared"
kill -0 "$app" || fail "Lanvik ended"
echo "1 passed, 0 failed"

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
cleanup() {
  for p in "$app" "$monitor" "$bus" "${XVFB_PID:-}"; do [ -n "$p" ] && kill "$p" 2>/dev/null; done
  pkill -f "^/bin/sleep 31$" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
source "$here/../../scripts/xvfb.sh"
start_xvfb
cp "$binary" "$work/lanvik"
printf '#!/bin/sh\nexit 2\n' >"$work/fail.sh"
chmod +x "$work/fail.sh"
ini="$work/LANVIK.INI"

{ read -r address; read -r bus; } < <(dbus-daemon --session --fork --print-address=1 --print-pid=1)
dbus-monitor --address "$address" "type='method_call',interface='org.freedesktop.Notifications'" \
  >"$work/monitor.log" 2>&1 &
monitor=$!
sleep 0.5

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
printf '[COMMON]\n00="/bin/sleep"\n[/bin/sleep]\nDOS="0"\n00="31"\n' >"$ini"
DBUS_SESSION_BUS_ADDRESS=$address start
xdotool key Return
within "the program did not start" pgrep -f '^/bin/sleep 31$'
sleep 0.5
xdotool key Escape
within "Escape did not end the wait" grep -qF 'string "sleep: ' "$work/monitor.log"
grep -qF '秒たっても終わっていません' "$work/monitor.log" || fail "the notice does not say it runs on"
pgrep -f '^/bin/sleep 31$' >/dev/null || fail "the program was stopped"
stop

# No session bus at all: the run goes on as ever, and no message box comes.
printf '[COMMON]\n00="%s"\n' "$work/fail.sh" >"$ini"
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" start
xdotool key Return
within "the run without a bus stored no history" grep -q '^00=" "$' "$ini"
! xdotool search --onlyvisible --name '^Lanvik$' >/dev/null 2>&1 || fail "a message box appeared"
kill -0 "$app" || fail "Lanvik ended"
echo "1 passed, 0 failed"

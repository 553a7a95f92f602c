#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A session bus that takes connections and never answers (a listener made here, holding each
# connection open in silence): the real window still appears under Xvfb, within a few seconds,
# Lanvik says on the terminal that it goes on without the bus, and a run that fails (which is
# told on the bus when there is one) still ends with its history stored. The program it
# launches gets the user's bus address as it was. It is started as the user starts it, by the
# `lanvik` command, which asks the bus for a spare first when a note in the runtime folder says
# one waits, and otherwise leaves the bus to the window program: either way the bus is tried
# once.
# Usage: silent_bus_test.sh LANVIK-COMMAND LANVIK-WINDOW-PROGRAM
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool python3
command=$1
window_program=$2
start_display
cp "$command" "$work/lanvik"
cp "$window_program" "$work/lanvik-qt"
printf '#!/bin/sh\nprintf %%s "$DBUS_SESSION_BUS_ADDRESS" >"%s/address"\nexit 2\n' "$work" >"$work/fail.sh"
chmod +x "$work/fail.sh"
printf '[COMMON]\n00="%s"\n' "$work/fail.sh" >"$work/LANVIK.INI"

python3 - "$work/bus" "$work/connections" <<'PY' &
import socket, sys
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(16)
held = []
while True:
    held.append(s.accept()[0])  # accepted, read from by no one, never answered
    with open(sys.argv[2], "a") as record:
        record.write("connection\n")
PY
listener=$!
track "$listener"
within "the silent bus did not start" test -S "$work/bus"

export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
for note in without with; do
  [ "$note" = with ] && plant_note
  rm -f "$work/connections" "$work/address"
  printf '[COMMON]\n00="%s"\n' "$work/fail.sh" >"$work/LANVIK.INI"
  start_lanvik "$work/lanvik" "$work/lanvik.log" --verbose
  grep -qF 'セッションバスが応答しません' "$work/lanvik.log" ||
    fail "$note a note: nothing said on the terminal: $(cat "$work/lanvik.log")"
  # Who waited: the command, with a note; the window program, without one.
  case $note in
    with) grep -qF 'セッションバスが 250 ミリ秒のうちに応答しません' "$work/lanvik.log" ;;
    without) grep -qF '待機中の Lanvik はありません' "$work/lanvik.log" ;;
  esac || fail "$note a note, --verbose said: $(cat "$work/lanvik.log")"
  # The bus is waited for once a start: by the command, which tells the window program it found
  # it silent, or by the window program alone.
  [ "$(wc -l <"$work/connections")" -eq 1 ] ||
    fail "$note a note: the silent bus was tried $(wc -l <"$work/connections") times"
  xdotool key Return
  within "$note a note: the run stored no history" grep -q '^00=" "$' "$work/LANVIK.INI"
  alive "$app" || fail "$note a note: Lanvik ended"
  [ "$(cat "$work/address")" = "unix:path=$work/bus" ] ||
    fail "$note a note: the program got the bus address $(cat "$work/address")"
  kill "$app"
  wait "$app" 2>/dev/null || true
done
echo "1 passed, 0 failed"

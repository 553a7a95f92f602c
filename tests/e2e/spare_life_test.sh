#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# How spares follow one another, on private session buses under Xvfb. A desktop that activates
# Lanvik over the bus (the bus's service folder is the test's own) gets a window that runs its
# programs in the home folder, and every woken spare leaves the next one ready, started by the
# bus: three warm starts in a row, each next spare living on when the window before it ends; so
# does a spare the bus started for no call. A spare run by a systemd unit makes the next one the
# unit's main process. A spare whose bus is gone ends, and takes back its note from the runtime
# folder; a window does not end.
# Usage: spare_life_test.sh LANVIK-COMMAND LANVIK-QT
set -euo pipefail
source "$(dirname "$0")/../support/needs.sh"
needs Xvfb xdotool dbus-daemon dbus-send gdbus python3
command=$1 qt=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
bus="" listener=""
started=()  # every spare and window this test started or woke, by pid
cleanup() {
  for p in "${started[@]}" "$listener" "$bus" "${XVFB_PID:-}"; do
    if [ -n "$p" ]; then kill "$p" 2>/dev/null || true; fi  # some have ended already
  done
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/../../scripts/xvfb.sh"
start_xvfb
export QT_QPA_PLATFORM=xcb

mkdir "$work/prog" "$work/elsewhere" "$work/home" "$work/services"
cp "$command" "$work/prog/lanvik"
cp "$qt" "$work/prog/lanvik-qt"
ini="$work/prog/LANVIK.INI"
printf '%s\n' '[COMMON]' '00="/bin/sh"' '[/bin/sh]' 'DOS="1"' 'STDOUT="1"' 'STDERR="0"' 'VIEW="0"' \
  'LFN="0"' "00=\"-c 'pwd; echo \"[\$NOTIFY_SOCKET]\"'\"" >"$ini"
# The home folder of everything the bus starts, as a desktop session's bus has it.
export HOME="$work/home"

# A private bus; with a service folder, it starts the built window program as a spare.
start_bus() {  # start_bus [SERVICE-FOLDER]
  local services=""
  [ -n "${1:-}" ] && services="<servicedir>$1</servicedir>"
  cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  $services
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  local address
  { read -r address; read -r bus; } < <(dbus-daemon --config-file="$work/bus.conf" --fork \
    --print-address=1 --print-pid=1)
  export DBUS_SESSION_BUS_ADDRESS=$address
}
other_owner() {  # succeeds once a process other than $1 owns the name
  local p
  p=$(owner) && [ "$p" != "$1" ]
}
window_of() {  # the shown main window of a process; fails when it has none
  local w
  w=$(xdotool search --all --onlyvisible --pid "$1" --name '^Lanvik ' 2>/dev/null | head -n 1)
  [ -n "$w" ] && echo "$w"
}
run_in() {  # presses 実行 in the window of pid $1 and prints what the run wrote
  local window
  window=$(window_of "$1")
  rm -f "$work/prog/LVKTMP.TXT"
  xdotool windowfocus --sync "$window"
  sleep 0.3
  xdotool key Return
  within "the run in the window of $1 wrote nothing" test -s "$work/prog/LVKTMP.TXT"
  sleep 0.2
  cat "$work/prog/LVKTMP.TXT"
}
ends() {  # ends the process $1 and waits until it has ended
  kill "$1"
  within "$1 did not end" bash -c "! kill -0 $1"
}

printf '[D-BUS Service]\nName=org.lanvik.Lanvik\nExec=%s --spare\n' "$work/prog/lanvik-qt" \
  >"$work/services/org.lanvik.Lanvik.service"
start_bus "$work/services"

# The desktop's activation: the bus starts a spare for the call, which shows its window.
gdbus call --session --dest org.lanvik.Lanvik --object-path /org/lanvik/Lanvik \
  --method org.freedesktop.Application.Activate '{}' >/dev/null || fail "the activation failed"
within "the activation showed no window" bash -c \
  "xdotool search --onlyvisible --name '^Lanvik ' | grep . >/dev/null"
window=$(xdotool search --onlyvisible --name '^Lanvik ' | head -n 1)
first=$(xdotool getwindowpid "$window")
started+=("$first")
[ "$(run_in "$first")" = "$(printf '%s\n%s' "$work/home" "[]")" ] ||
  fail "the activated window ran its program elsewhere than the home folder: $(cat "$work/prog/LVKTMP.TXT")"
within "the activated window left no spare ready" other_owner "$first"
spare=$(owner)
started+=("$spare")
within "the next spare left no note" noted_by "$spare"
ends "$first"

# Wakes the waiting spare from another folder (WHAT names the case in a failure): it shows its
# window and leaves the next spare ready, with its note. `woken` is then the woken one, `spare`
# the next.
wake_spare() {  # wake_spare WHAT
  (cd "$work/elsewhere" && "$work/prog/lanvik") || fail "$1: lanvik failed"
  within "$1: the spare shows no window" window_of "$spare"
  within "$1: the woken spare left no spare ready" other_owner "$spare"
  woken=$spare
  spare=$(owner)
  started+=("$spare")
  within "$1: the next spare left no note" noted_by "$spare"
}

# Three warm starts in a row: each woken spare leaves the next, which outlives its window.
for round in 1 2 3; do
  kill -0 "$spare" 2>/dev/null || fail "round $round: the spare ended with the window before it"
  [ "$(owner)" = "$spare" ] || fail "round $round: the name is not the spare's"
  wake_spare "round $round"
  [ "$(run_in "$woken" | head -n 1)" = "$work/elsewhere" ] ||
    fail "round $round: the woken window ran its program elsewhere than the caller's folder"
  ends "$woken"
done

# A spare the bus started for no call serves, and leaves the next one, the same way.
ends "$spare"
within "the ended spare kept the name" bash -c "! ($(declare -f owner); owner)"
gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.StartServiceByName org.lanvik.Lanvik 0 >/dev/null ||
  fail "the bus started no spare"
spare=$(owner)
started+=("$spare")
within "the started spare left no note" noted_by "$spare"
wake_spare "after StartServiceByName"

# The bus ends: the waiting spare ends with it, the window lives on.
kill "$bus"
within "the spare outlived its bus" bash -c "! kill -0 $spare"
[ ! -e "$(spare_note)" ] || fail "the spare left its note when its bus went"
sleep 0.5
kill -0 "$woken" 2>/dev/null || fail "the window ended with the bus"
ends "$woken"

# A spare run by a systemd unit (a listener here in the service manager's place): woken, it
# makes the next spare the unit's main process, and the programs its window runs do not see the
# manager's socket.
start_bus
python3 - "$work/notify" "$work/told" <<'PY' &
import socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
s.bind(sys.argv[1])
while True:
    with open(sys.argv[2], "ab") as told:
        told.write(s.recv(4096) + b"\n")
PY
listener=$!
within "the listener did not start" test -S "$work/notify"
NOTIFY_SOCKET="$work/notify" "$work/prog/lanvik-qt" --spare >"$work/unit.log" 2>&1 &
spare=$!
started+=("$spare")
within "the unit's spare took no name: $(cat "$work/unit.log")" bash -c \
  "p=\$($(declare -f owner); owner) && [ \"\$p\" = $spare ]"
gdbus call --session --dest org.lanvik.Lanvik --object-path /org/lanvik/Lanvik \
  --method org.freedesktop.Application.Activate '{}' >/dev/null || fail "the unit's spare was not woken"
within "the unit's spare shows no window" window_of "$spare"
[ "$(run_in "$spare")" = "$(printf '%s\n%s' "$work/home" "[]")" ] ||
  fail "the unit's window ran: $(cat "$work/prog/LVKTMP.TXT")"
within "the unit's spare left no spare ready" other_owner "$spare"
next=$(owner)
started+=("$next")
within "the service manager was not told the next spare" grep -qx "MAINPID=$next" "$work/told"
ends "$spare"
kill -0 "$next" 2>/dev/null || fail "the unit's next spare ended with the window"
echo "1 passed, 0 failed"

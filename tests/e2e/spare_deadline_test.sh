#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A spare stopped (SIGSTOP) while `lanvik` calls it and continued around the command's deadline,
# 20 times, the moment moved a little each time: every call ends with exactly one window,
# the spare's or a cold one, never two; and a spare that answered too late, to a caller that had
# started cold, still serves the next caller.
# Usage: spare_deadline_test.sh LANVIK-COMMAND LANVIK-QT
set -euo pipefail
source "$(dirname "$0")/../support/needs.sh"
needs Xvfb xdotool dbus-daemon dbus-send gdbus python3
command=$1 qt=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
spare="" bus="" client=""
started=()  # every spare and window this test started, by pid
cleanup() {
  if [ -n "$spare" ]; then kill -CONT "$spare" 2>/dev/null || true; fi
  for p in "${started[@]}" "$spare" "$client" "$bus" "${XVFB_PID:-}"; do
    if [ -n "$p" ]; then kill "$p" 2>/dev/null || true; fi  # some have ended already
  done
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/../../scripts/xvfb.sh"
start_xvfb

mkdir "$work/prog"
cp "$command" "$work/prog/lanvik"
cp "$qt" "$work/prog/lanvik-qt"
printf '[COMMON]\n' >"$work/prog/LANVIK.INI"

# A bus of its own, which starts no services.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
{ read -r address; read -r bus; } < <(dbus-daemon --config-file="$work/bus.conf" --fork \
  --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$address
owner() {  # the pid of the process that owns org.lanvik.Lanvik
  local name
  name=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetNameOwner string:org.lanvik.Lanvik 2>/dev/null |
    sed -n 's/^ *string "\(.*\)"$/\1/p') || return 1
  [ -n "$name" ] || return 1
  dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" | sed -n 's/^ *uint32 //p'
}
windows_of() {  # how many shown main windows a process has
  { xdotool search --all --onlyvisible --pid "$1" --name '^Lanvik ' 2>/dev/null || true; } | wc -l
}
# The windows of the spare and of the caller, counted until a second after the first appeared;
# fails at once on two.
one_window() {
  local seen=0 n since=""
  for _ in $(seq 200); do
    n=$(($(windows_of "$spare") + $(windows_of "$client")))
    [ "$n" -le 1 ] || fail "try $1: $n windows (spare $(windows_of "$spare"), cold $(windows_of "$client")): $(cat "$work/client.log")"
    if [ "$n" -eq 1 ] && [ -z "$since" ]; then since=$SECONDS seen=1; fi
    if [ -n "$since" ] && [ $((SECONDS - since)) -ge 2 ]; then break; fi
    sleep 0.05
  done
  [ "$seen" -eq 1 ] || fail "try $1: no window at all: $(cat "$work/client.log")"
  [ "$n" -eq 1 ] || fail "try $1: the window went away"
}

"$work/prog/lanvik" --spare >"$work/spare.log" 2>&1 &
spare=$!
within "the spare took no name: $(cat "$work/spare.log")" bash -c "[ \"\$($(declare -f owner); owner)\" = $spare ]"

warm=0 cold=0
for try in $(seq 20); do
  # Continued from 0.20 s to 0.30 s after the call began, around its 0.25 s deadline.
  delay=$(printf '0.%03d' $((200 + (try - 1) * 100 / 19)))
  kill -STOP "$spare"
  "$work/prog/lanvik" --verbose >"$work/client.log" 2>&1 &
  client=$!
  sleep "$delay"
  kill -CONT "$spare"
  one_window "$try"
  if [ "$(windows_of "$spare")" -eq 1 ]; then
    warm=$((warm + 1))
    wait "$client" || fail "try $try: lanvik failed: $(cat "$work/client.log")"
    client=""
    # The woken spare is a window now; the next spare it started takes the name.
    within "try $try: no next spare" bash -c "p=\$($(declare -f owner); owner) && [ \"\$p\" != $spare ]"
    kill "$spare"
    wait "$spare" 2>/dev/null || true
    spare=$(owner)
    started+=("$spare")
  else
    cold=$((cold + 1))
    kill "$client"
    wait "$client" 2>/dev/null || true
    client=""
    [ "$(owner)" = "$spare" ] || fail "try $try: the spare gave up its name for a cold start"
  fi
done
echo "continued across the deadline: $warm warm, $cold cold"

# A caller that had its yes and left without asking to be shown (as one whose deadline passed
# just then does) gets no window, and the spare serves the next one.
python3 - "$work/prog" >"$work/prepare.txt" <<'PY'
import os, sys
env = b"".join(k + b"=" + v + b"\0" for k, v in os.environb.items())
def ay(data):
    return "<[byte " + ", ".join(hex(c) for c in data) + "]>" if data else "<@ay []>"
print("{'org.lanvik.environment': %s, 'org.lanvik.working-folder': %s, "
      "'org.lanvik.program-dir': %s, 'org.lanvik.settings-file': <@ay []>}"
      % (ay(env), ay(os.getcwd().encode()), ay(sys.argv[1].encode())))
PY
gdbus call --session --dest org.lanvik.Lanvik --object-path /org/lanvik/Lanvik \
  --method org.lanvik.Spare.Prepare "$(cat "$work/prepare.txt")" >"$work/gdbus.log" 2>&1 ||
  fail "the spare did not say yes: $(cat "$work/gdbus.log")"
sleep 1
[ "$(windows_of "$spare")" -eq 0 ] || fail "the spare showed its window to a caller that left"

# The spare, whatever it answered late, serves a caller that is not held up.
"$work/prog/lanvik" --verbose >"$work/client.log" 2>&1 &  # a cold window, were it refused
client=$!
within "the spare does not serve" bash -c "[ \$($(declare -f windows_of); windows_of $spare) -eq 1 ]"
wait "$client" || fail "lanvik failed: $(cat "$work/client.log")"
client=""
echo "1 passed, 0 failed"

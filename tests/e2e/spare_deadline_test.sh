#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A spare stopped (SIGSTOP) while `lanvik` calls it and continued around the command's deadline,
# 20 times, the moment moved a little each time: every call ends with exactly one window,
# the spare's or a cold one, never two; and a spare that answered too late, to a caller that had
# started cold, still serves the next caller.
# Usage: spare_deadline_test.sh LANVIK-COMMAND LANVIK-QT
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool dbus-daemon dbus-send gdbus python3
command=$1 qt=$2
spare="" client=""
# A spare stopped when the test ends is continued, so that it can end; the test's status is
# kept for e2e_end, which ends the test with it.
continue_spare() {
  local status=$?
  if [ -n "$spare" ]; then kill -CONT "$spare" 2>/dev/null || true; fi
  return "$status"
}
trap 'continue_spare; e2e_end' EXIT
start_display

mkdir "$work/prog"
cp "$command" "$work/prog/lanvik"
cp "$qt" "$work/prog/lanvik-qt"
printf '[COMMON]\n' >"$work/prog/LANVIK.INI"

start_bus
count_windows() {  # how many shown main windows a process has
  local found
  found=$(windows_of "$1" '^Lanvik ') || { echo 0; return; }
  wc -l <<<"$found"
}
# The windows of the spare and of the caller, counted until a second after the first appeared;
# fails at once on two.
one_window() {
  local seen=0 n since=""
  for _ in $(seq 200); do
    n=$(($(count_windows "$spare") + $(count_windows "$client")))
    [ "$n" -le 1 ] || fail "try $1: $n windows (spare $(count_windows "$spare"), cold $(count_windows "$client")): $(cat "$work/client.log")"
    if [ "$n" -eq 1 ] && [ -z "$since" ]; then since=$SECONDS seen=1; fi
    if [ -n "$since" ] && [ $((SECONDS - since)) -ge 2 ]; then break; fi
    sleep 0.05
  done
  [ "$seen" -eq 1 ] || fail "try $1: no window at all: $(cat "$work/client.log")"
  [ "$n" -eq 1 ] || fail "try $1: the window went away"
}

"$work/prog/lanvik" --spare >"$work/spare.log" 2>&1 &
spare=$!
track "$spare"
owned_by() { [ "$(owner)" = "$1" ]; }
owned_by_another_than() { local p; p=$(owner) && [ "$p" != "$1" ]; }
within "the spare took no name" --log "$work/spare.log" spare_ready "$spare"

warm=0 cold=0
for try in $(seq 20); do
  # Continued from 0.20 s to 0.30 s after the call began, around its 0.25 s deadline.
  delay=$(printf '0.%03d' $((200 + (try - 1) * 100 / 19)))
  kill -STOP "$spare"
  "$work/prog/lanvik" --verbose >"$work/client.log" 2>&1 &
  client=$!
  track "$client"
  sleep "$delay"  # the moment the spare is continued, around the deadline: the test's own
  kill -CONT "$spare"
  one_window "$try"
  if [ "$(count_windows "$spare")" -eq 1 ]; then
    warm=$((warm + 1))
    wait "$client" || fail "try $try: lanvik failed: $(cat "$work/client.log")"
    client=""
    # The woken spare is a window now; the next spare it started takes the name.
    within "try $try: no next spare" owned_by_another_than "$spare"
    kill "$spare"
    wait "$spare" 2>/dev/null || true
    spare=$(owner)
    track "$spare"
    within "try $try: the next spare left no note" spare_ready "$spare"
  else
    cold=$((cold + 1))
    # Cold for want of an answer in time, not for want of a note: the spare was asked.
    ! grep -qF '待機中の Lanvik はありません' "$work/client.log" ||
      fail "try $try: the command did not ask the spare: $(cat "$work/client.log")"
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
[ "$(count_windows "$spare")" -eq 0 ] || fail "the spare showed its window to a caller that left"

# The spare, whatever it answered late, serves a caller that is not held up.
"$work/prog/lanvik" --verbose >"$work/client.log" 2>&1 &  # a cold window, were it refused
client=$!
track "$client"
spare_shows_one() { [ "$(count_windows "$spare")" -eq 1 ]; }
within "the spare does not serve" spare_shows_one
wait "$client" || fail "lanvik failed: $(cat "$work/client.log")"
client=""
echo "1 passed, 0 failed"

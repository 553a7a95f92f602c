#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up short of memory or of processes, through the `lanvik` command under Xvfb, as a user
# id of its own (root knows no process limit, and a user of its own has no other processes):
# under address space limits (prlimit --as) below what a start needs, and under process limits
# (prlimit --nproc) that leave no thread, every start ends by itself with the message that names
# what it lacked, or shows its window; none hangs, none is killed by a signal. A settings file
# too large for the memory left gets the message that it cannot be read, not an abort.
# The read-ahead of such a file at start, alone (PROFILE-PROBE --ahead), finds it unreadable at
# every limit, whether the memory runs out reading the bytes or finding the sections.
# Usage: start_limits_test.sh LANVIK-COMMAND LANVIK-QT PROFILE-PROBE
set -euo pipefail
source "$(dirname "$0")/../support/needs.sh"
needs Xvfb xdotool setpriv prlimit awk
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to run as a user of its own"; exit 77; }
command=$1 qt=$2 probe=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
app=""
cleanup() {
  if [ -n "$app" ]; then kill "$app" 2>/dev/null || true; fi
  kill "${XVFB_PID:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/../../scripts/xvfb.sh"
start_xvfb

user=$((60000 + $$ % 2000))
cp "$command" "$work/lanvik"
cp "$qt" "$work/lanvik-qt"
printf '[COMMON]\nTOP=0\nLEFT=0\nWIDTH=4140\n00="/bin/true"\n' >"$work/small.ini"
mkdir -m 0700 "$work/runtime"
chown -R "$user:$user" "$work"
no_memory='メモリが足りないため起動できません'
no_thread='スレッドを作れないため起動できません'

# The names of the shown windows of a process, one a line (xdotool's own match ignores case, and
# Qt's hidden leader window is called "lanvik").
names() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$1" --name . 2>/dev/null); do
    xdotool getwindowname "$w" 2>/dev/null || true
  done
}

# Starts Lanvik as the user under the limit given (prlimit's option) and prints how it went:
# "box" (a message box shown: with box_wait set, a main window is given that many tenths of a
# second to show one), "window" (the main window shown), or "ended STATUS". It is ended once shown; twenty seconds without either
# is a hang.
start() {  # start LIMIT LOG [ARGUMENT…]
  local limit=$1 log=$2 how="" left=200 shown
  shift 2
  setpriv --reuid="$user" --regid="$user" --clear-groups env -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$work" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb DISPLAY="$DISPLAY" \
    prlimit "$limit" "$work/lanvik" "$@" >"$log" 2>&1 &
  app=$!
  while [ $((left -= 1)) -gt 0 ]; do
    shown=$(names "$app")
    if grep -qx 'Lanvik' <<<"$shown"; then
      how=box left=0
    elif [ -z "$how" ] && grep -q '^Lanvik ' <<<"$shown"; then
      how=window left=$((box_wait + 1))
    elif ! kill -0 "$app" 2>/dev/null; then
      local status=0
      wait "$app" || status=$?
      app=""
      echo "ended $status"
      return
    fi
    sleep 0.1
  done
  # Ended here whatever it did: this runs in a subshell, whose process the test's end cannot see.
  # Asked to end, a window this short of memory may wait for its display for ever (the display
  # plugin's event thread gone), so it is killed after a while.
  kill "$app"
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
  echo "${how:-hung}"
}
box_wait=0
mb() { echo "--as=$(($1 * 1048576))"; }

# The lowest limit, in MB, at which a start shows its window with the small file; and the lowest
# at which the programs run at all (below it the loader cannot map them, before any of Lanvik's
# code runs).
lowest() {  # lowest WHAT, WHAT being "window" or "runs"
  local low=16 high=1024 middle
  while [ $((high - low)) -gt 1 ]; do
    middle=$(((low + high) / 2))
    if [ "$1" = window ]; then
      [ "$(start "$(mb "$middle")" "$work/probe.log" --settings "$work/small.ini")" = window ]
    else
      setpriv --reuid="$user" --regid="$user" --clear-groups prlimit "$(mb "$middle")" \
        "$work/lanvik-qt" --version >/dev/null 2>&1
    fi && high=$middle || low=$middle
  done
  echo "$high"
}
window=$(lowest window)
runs=$(lowest runs)
[ "$runs" -lt "$window" ] || fail "no limit between $runs MB and $window MB to try"

# Between the two: each start ends with the message about memory (or shows its window).
for ((limit = runs + 1; limit < window; limit += 2)); do
  how=$(start "$(mb "$limit")" "$work/as.log" --settings "$work/small.ini")
  case $how in
    window | box) ;;
    "ended 1") grep -qF "$no_memory" "$work/as.log" ||
      fail "at $limit MB the message was not about memory: $(cat "$work/as.log")" ;;
    *) fail "at $limit MB (a window at $window MB): $how: $(cat "$work/as.log")" ;;
  esac
done

# Processes: from the main thread alone on, each start ends with the message about threads or
# shows its window.
for processes in 1 2 3 4 5 6 8; do
  how=$(start --nproc="$processes" "$work/nproc.log" --settings "$work/small.ini")
  case $how in
    window | box) ;;
    "ended 1") grep -qF "$no_thread" "$work/nproc.log" ||
      fail "with $processes processes the message was not about threads: $(cat "$work/nproc.log")" ;;
    *) fail "with $processes processes: $how: $(cat "$work/nproc.log")" ;;
  esac
done

# A settings file of 50 MB of sections after COMMON, where a small one shows its window: the
# window says the file cannot be read, or the start says memory ran short; never an abort.
ini="$work/LANVIK.INI"
{
  cat "$work/small.ini"
  awk 'BEGIN { for (i = 0; i < 200000; i++) { printf "[sec%d]\n", i
    for (j = 0; j < 20; j++) printf "K%02d=\"value %d\"\n", j, j } }'
} >"$ini"
chown "$user:$user" "$ini"
box_wait=20
for more in 2 4 8 16 30 40; do
  how=$(start "$(mb $((window + more)))" "$work/large.log" --settings "$ini")
  case $how in
    box) ;;
    "ended 1") [ "$more" -lt 8 ] && grep -qF "$no_memory" "$work/large.log" ||
      fail "the large file, $more MB over the small one's limit: $(cat "$work/large.log")" ;;
    *) fail "the large file, $more MB over the small one's limit: $how: $(cat "$work/large.log")" ;;
  esac
done

# The read-ahead alone: the lowest limit at which it reads the whole file, and below it every
# few MB down to where the bytes alone no longer fit.
read_at() {  # read_at MB: prints what the probe read ("unreadable", the value), or its status
  local out status=0
  out=$(prlimit "$(mb "$1")" "$probe" --ahead "$ini" 2>&1) || status=$?
  if [ "$status" -eq 0 ]; then head -n 1 <<<"$out"; else echo "status $status: $out"; fi
}
low=16 high=4096
while [ $((high - low)) -gt 1 ]; do
  middle=$(((low + high) / 2))
  [ "$(read_at "$middle")" = /bin/true ] && high=$middle || low=$middle
done
for ((limit = high - 1; limit > high - 120 && limit > 16; limit -= 3)); do
  read=$(read_at "$limit")
  case $read in
    unreadable | /bin/true) ;;
    *) fail "read ahead at $limit MB (the whole file at $high MB): $read" ;;
  esac
done
echo "1 passed, 0 failed"

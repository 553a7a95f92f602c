#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A settings file too large for the memory Lanvik may have (a real limit, prlimit --as): the
# window starts without it, says that the file cannot be used, and quits leaving the file as
# it was. The limit is what a start with a small file takes, and 64 MB more: neither 50 MB of
# sections fit in it, nor the lines of 30 MB of short lines (whose bytes alone would fit).
# The same limit over what a read of a small file takes holds for a process that only reads the
# file: it finds a file that cannot be read, not one read in part.
# Usage: large_settings_test.sh LANVIK-BINARY PROFILE-PROBE
set -euo pipefail
source "$(dirname "$0")/../support/needs.sh"
needs Xvfb xdotool prlimit awk cmp
binary=$1
probe=$2
work=$(mktemp -d)
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "${XVFB_PID:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$(dirname "$0")/../../scripts/xvfb.sh"
start_xvfb
export QT_QPA_PLATFORM=xcb

# A start with a small file: its peak of address space, once its window is there.
printf '[COMMON]\nTOP=0\nLEFT=0\nWIDTH=4140\n' >"$work/small.ini"
"$binary" --settings "$work/small.ini" >"$work/small.log" 2>&1 &
app=$!
timeout 20 xdotool search --sync --onlyvisible --name '^Lanvik ' >/dev/null ||
  fail "no main window with a small file: $(cat "$work/small.log")"
peak=$(awk '/^VmPeak:/ { print $2 }' "/proc/$app/status")
kill "$app"
wait "$app" 2>/dev/null || true
app=""
limit=$(((peak + 65536) * 1024))  # 64 MB more than that, in bytes
probe_peak=$("$probe" "$work/small.ini" | tail -n 1)
probe_limit=$(((probe_peak + 65536) * 1024))

# The files: after COMMON, which names an executable, 50 MB of sections, or 30 MB of short
# lines.
sections() {
  awk 'BEGIN { for (i = 0; i < 200000; i++) { printf "[sec%d]\n", i
    for (j = 0; j < 20; j++) printf "K%02d=\"value %d\"\n", j, j } }'
}
lines() {
  awk 'BEGIN { print "[S]"; for (i = 0; i < 7500000; i++) print "K=v" }'
}

ini="$work/LANVIK.INI"
for make in sections lines; do
  printf '[COMMON]\nTOP=0\nLEFT=0\nWIDTH=4140\n00="/bin/true"\n' >"$ini"
  "$make" >>"$ini"
  cp "$ini" "$work/before.ini"
  read=$(prlimit --as="$probe_limit" "$probe" "$ini" | head -n 1) || fail "$make: the probe failed"
  [ "$read" = unreadable ] || fail "$make: read under the limit as '$read', not as a file that cannot be read"

  # Under the limit it starts and says the settings file cannot be used (the box has the
  # program's title alone); it does not end for want of memory.
  prlimit --as="$limit" "$binary" --settings "$ini" >"$work/large.log" 2>&1 &
  app=$!
  box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lanvik$' | head -n 1) ||
    fail "$make: no message about the file (alive: $(kill -0 "$app" 2>/dev/null && echo yes || echo no)): $(cat "$work/large.log")"
  kill -0 "$app" 2>/dev/null || fail "$make: Lanvik ended: $(cat "$work/large.log")"
  xdotool windowfocus --sync "$box"
  xdotool key Return
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lanvik ' | head -n 1) ||
    fail "$make: no main window after the message: $(cat "$work/large.log")"
  # 終了（&Q） stores the window's place, which cannot be written into a file not read: the
  # quit says so, the file stays as it was, and no temporary file is left beside it.
  xdotool windowfocus --sync "$window"
  xdotool key alt+q
  box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lanvik$' | head -n 1) ||
    fail "$make: the quit did not say that the window's place was not saved"
  xdotool windowfocus --sync "$box"
  xdotool key Return
  within "$make: Lanvik did not end" bash -c "! kill -0 $app"
  app=""
  cmp -s "$ini" "$work/before.ini" || fail "$make: the settings file was changed"
  leftovers=$(find "$work" -mindepth 1 -maxdepth 1 ! -name LANVIK.INI ! -name before.ini \
    ! -name small.ini ! -name '*.log' -printf '%f ')
  [ -z "$leftovers" ] || fail "$make: left beside the file: $leftovers"
done
echo "1 passed, 0 failed"

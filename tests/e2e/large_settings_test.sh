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
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool prlimit awk cmp
binary=$1
probe=$2
start_display
export QT_QPA_PLATFORM=xcb

# A start with a small file: its peak of address space, once its window is there.
printf '[COMMON]\nTOP=0\nLEFT=0\nWIDTH=4140\n' >"$work/small.ini"
"$binary" --settings "$work/small.ini" >"$work/small.log" 2>&1 &
app=$!
track "$app"
within "no main window with a small file" --log "$work/small.log" window_of "$app" '^Lanvik '
peak=$(awk '/^VmPeak:/ { print $2 }' "/proc/$app/status")
kill "$app"
wait "$app" 2>/dev/null || true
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
  # Older than a tick of the file times, as a file nobody is writing: such a file is looked
  # through for its headers alone, and still is one that cannot be read.
  sleep 0.2
  read=$(prlimit --as="$probe_limit" "$probe" "$ini") || fail "$make: the probe failed"
  read=${read%%$'\n'*}
  [ "$read" = unreadable ] || fail "$make: read under the limit as '$read', not as a file that cannot be read"

  # Under the limit it starts and says the settings file cannot be used (the box has the
  # program's title alone); it does not end for want of memory.
  prlimit --as="$limit" "$binary" --settings "$ini" >"$work/large.log" 2>&1 &
  app=$!
  track "$app"
  wait_until "$E2E_PATIENCE" window_of "$app" '^Lanvik$' ||
    fail "$make: no message about the file (alive: $(alive "$app" && echo yes || echo no)): $(cat "$work/large.log")"
  box=$(window_of "$app" '^Lanvik$')
  alive "$app" || fail "$make: Lanvik ended: $(cat "$work/large.log")"
  ready_for_keys "$box"
  xdotool key Return
  within "$make: no main window after the message" --log "$work/large.log" \
    window_of "$app" '^Lanvik '
  window=$(window_of "$app" '^Lanvik ')
  # 終了（&Q） stores the window's place, which cannot be written into a file not read: the
  # quit says so, the file stays as it was, and no temporary file is left beside it.
  ready_for_keys "$window"
  xdotool key alt+q
  within "$make: the quit did not say that the window's place was not saved" \
    window_of "$app" '^Lanvik$'
  box=$(window_of "$app" '^Lanvik$')
  ready_for_keys "$box"
  xdotool key Return
  within "$make: Lanvik did not end" eval "! alive $app"
  cmp -s "$ini" "$work/before.ini" || fail "$make: the settings file was changed"
  leftovers=$(find "$work" -mindepth 1 -maxdepth 1 ! -name LANVIK.INI ! -name before.ini \
    ! -name small.ini ! -name '*.log' -printf '%f ')
  [ -z "$leftovers" ] || fail "$make: left beside the file: $leftovers"
done
echo "1 passed, 0 failed"

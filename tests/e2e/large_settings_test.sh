#!/usr/bin/env bash
# A settings file too large for the memory Lanvik may have (a real limit, prlimit --as): the
# window starts without it, says that the file cannot be used, and quits leaving the file as
# it was. The limit is what a start with a small file takes, and some: a 50 MB file does not
# fit in it.
# Usage: large_settings_test.sh LANVIK-BINARY
set -euo pipefail
source "$(dirname "$0")/../support/needs.sh"
needs Xvfb xdotool prlimit awk cmp
binary=$1
work=$(mktemp -d)
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "${XVFB_PID:-}" 2>/dev/null || true
  rm -rf "$work"
}
fail() {
  echo "FAIL: $*"
  exit 1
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

# 50 MB of sections after COMMON, which names an executable.
ini="$work/LANVIK.INI"
printf '[COMMON]\nTOP=0\nLEFT=0\nWIDTH=4140\n00="/bin/true"\n' >"$ini"
awk 'BEGIN { for (i = 0; i < 200000; i++) { printf "[sec%d]\n", i
  for (j = 0; j < 20; j++) printf "K%02d=\"value %d\"\n", j, j } }' >>"$ini"
[ "$(stat -c %s "$ini")" -gt $((50 * 1024 * 1024)) ] || fail "the file is smaller than 50 MB"
cp "$ini" "$work/before.ini"

# Under the limit it starts and says the settings file cannot be used (the box has the
# program's title alone); it does not end for want of memory.
prlimit --as="$limit" "$binary" --settings "$ini" >"$work/large.log" 2>&1 &
app=$!
box=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lanvik$' | head -n 1) ||
  fail "no message about the file (alive: $(kill -0 "$app" 2>/dev/null && echo yes || echo no)): $(cat "$work/large.log")"
kill -0 "$app" 2>/dev/null || fail "Lanvik ended: $(cat "$work/large.log")"
xdotool windowfocus --sync "$box"
xdotool key Return
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lanvik ' | head -n 1) ||
  fail "no main window after the message: $(cat "$work/large.log")"
# 終了（&Q） stores the window's place, which cannot be written into a file not read: the file
# stays as it was, and no temporary file is left beside it.
xdotool windowfocus --sync "$window"
xdotool key alt+q
within "Lanvik did not end" bash -c "! kill -0 $app"
app=""
cmp -s "$ini" "$work/before.ini" || fail "the settings file was changed"
leftovers=$(find "$work" -mindepth 1 -maxdepth 1 ! -name LANVIK.INI ! -name before.ini \
  ! -name small.ini ! -name '*.log' -printf '%f ')
[ -z "$leftovers" ] || fail "left beside the file: $leftovers"
echo "1 passed, 0 failed"

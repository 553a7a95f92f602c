#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two virtual displays started at the same moment get two numbers, and both answer.
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdpyinfo
for i in 1 2 3; do
  (start_xvfb && echo "$DISPLAY" >"$work/display.$i" && echo "$XVFB_PID" >"$work/pid.$i") &
done
wait
for f in "$work"/pid.*; do track "$(cat "$f")"; done
displays=$(cat "$work"/display.* | sort -u | wc -l)
[ "$displays" -eq 3 ] || fail "three servers got $displays displays"
for f in "$work"/display.*; do
  xdpyinfo -display "$(cat "$f")" >/dev/null || fail "$(cat "$f") does not answer"
done
echo "1 passed, 0 failed"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two virtual displays started at the same moment get two numbers, and both answer.
set -euo pipefail
source "$(dirname "$0")/../support/needs.sh"
needs Xvfb xdpyinfo
source "$(dirname "$0")/../../scripts/xvfb.sh"
work=$(mktemp -d)
trap 'kill $(cat "$work"/pid.* 2>/dev/null) 2>/dev/null || true; rm -rf "$work"' EXIT
for i in 1 2 3; do
  (start_xvfb && echo "$DISPLAY" >"$work/display.$i" && echo "$XVFB_PID" >"$work/pid.$i") &
done
wait
displays=$(cat "$work"/display.* | sort -u | wc -l)
[ "$displays" -eq 3 ] || { echo "FAIL: three servers got $displays displays"; exit 1; }
for f in "$work"/display.*; do
  xdpyinfo -display "$(cat "$f")" >/dev/null || { echo "FAIL: $(cat "$f") does not answer"; exit 1; }
done
echo "1 passed, 0 failed"

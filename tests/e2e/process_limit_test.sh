#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The user's process limit reached while a run starts, in the real window under Xvfb: the
# launched program is the last process the user may have, so no thread can be made for its
# reaping. Lanvik goes on, stores the history and leaves no zombie. Root knows no such limit, so
# Lanvik runs as a user id of its own, whose processes are only Lanvik's threads and the program.
# Usage: process_limit_test.sh LANVIK-BINARY
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool xprop setpriv prlimit
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to run as a user of its own"; exit 77; }
binary=$1
start_display

user=$((62000 + $$ % 3000))
cp "$binary" "$work/lanvik"
printf '#!/bin/sh\necho ran\n' >"$work/ends.sh"  # a builtin: the program makes no process
chmod +x "$work/ends.sh"
ini="$work/LANVIK.INI"
printf '[COMMON]\n00="%s"\n' "$work/ends.sh" >"$ini"
mkdir -m 0700 "$work/runtime"  # Qt's runtime folder, left nowhere else
chown -R "$user:$user" "$work"

setpriv --reuid="$user" --regid="$user" --clear-groups env HOME="$work" \
  XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb DISPLAY="$DISPLAY" \
  "$work/lanvik" >"$work/lanvik.log" 2>&1 &
app=$!
track "$app"
within "no main window" --log "$work/lanvik.log" window_of "$app" '^Lanvik '
window=$(window_of "$app" '^Lanvik ')
ready_for_keys "$window"
# One more process of this user may exist, the launched program: no thread more.
threads=$(awk '/^Threads:/ { print $2 }' "/proc/$app/status")
# (Set by that user: root may lack the capability to set another user's limits.)
setpriv --reuid="$user" --regid="$user" --clear-groups prlimit --pid "$app" --nproc="$((threads + 1)):"
xdotool key Return
within "the run stored no history" --log "$work/lanvik.log" grep -q '^00=" "$' "$ini"
alive "$app" || fail "Lanvik ended: $(cat "$work/lanvik.log")"
no_zombie() {
  local s
  for s in /proc/[0-9]*/status; do
    grep -q "^PPid:[[:space:]]*$app\$" "$s" 2>/dev/null &&
      grep -q '^State:[[:space:]]*Z' "$s" 2>/dev/null && return 1
  done
  return 0
}
within "the program is left as a zombie" no_zombie
echo "1 passed, 0 failed"

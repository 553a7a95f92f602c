#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The `lanvik` command loads libdbus only when there is a session bus to ask: without a bus
# address none of D-Bus is mapped (libdbus brings libsystemd and its compressors); with one it
# is. The command is run alone, without its window program, so that only its own loading is seen.
# Usage: client_libraries_test.sh LANVIK-COMMAND
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs dbus-daemon
cp "$1" "$work/lanvik"
# Runs the command with the environment given; its loader's record of what it loaded is kept.
loads() {
  env -i PATH=/usr/bin:/bin "$@" LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld" "$work/lanvik" \
    >/dev/null 2>&1 || true  # it ends with 1: there is no window program beside it
  cat "$work"/ld.* && rm -f "$work"/ld.*
}

loads DISPLAY=:0 >"$work/without"
grep -q 'calling init' "$work/without" || fail "the loader's record is empty: $(cat "$work/without")"
! grep -E 'libdbus|libsystemd' "$work/without" || fail "libdbus was loaded without a bus"

start_bus
address=$DBUS_SESSION_BUS_ADDRESS
loads DISPLAY=:0 DBUS_SESSION_BUS_ADDRESS="$address" >"$work/with"
grep -q 'calling init: .*libdbus-1.so.3' "$work/with" || fail "libdbus was not loaded with a bus"
echo "1 passed, 0 failed"

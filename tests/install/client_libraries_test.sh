#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The `lanvik` command loads libdbus only when it has a session bus to ask and may find a spare
# there: without a bus address none of D-Bus is mapped (libdbus brings libsystemd and its
# compressors), nor with a runtime folder of the user's alone that holds no spare's note for the
# bus; then it starts the window program at once. With a note, or with no runtime folder it can
# trust (none, another user's, one others may write in), it asks the bus as before. The window
# program beside it is a stand-in that records how it was started, so that only the command's
# own loading is seen. The runtime folders are tried as nobody when the tests run as root.
# Usage: client_libraries_test.sh LANVIK-COMMAND
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs dbus-daemon
chmod 755 "$work"
mkdir "$work/prog"
cp "$1" "$work/prog/lanvik"
printf '#!/bin/sh\necho "$@" >"%s/out/started"\n' "$work" >"$work/prog/lanvik-qt"
chmod 755 "$work/prog/lanvik-qt"
mkdir -m 0777 "$work/out"  # the loader's record and the stand-in's, written as the user
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  needs setpriv
fi
# Runs the command with the environment given; its loader's record of what it loaded is kept.
loads() {
  rm -f "$work"/out/*
  "${as_user[@]}" env -i PATH=/usr/bin:/bin "$@" LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/out/ld" \
    "$work/prog/lanvik" >/dev/null 2>&1 || true
  cat "$work"/out/ld.*
}

loads DISPLAY=:0 >"$work/without"
grep -q 'calling init' "$work/without" || fail "the loader's record is empty: $(cat "$work/without")"
! grep -E 'libdbus|libsystemd' "$work/without" || fail "libdbus was loaded without a bus"

start_bus
address=$DBUS_SESSION_BUS_ADDRESS
# The runtime folders, each made as the user (mode, and whose) with or without a note for the
# bus, and whether the command asks the bus there.
runtime() {  # runtime FOLDER MODE OWNER NOTE
  mkdir -m "$2" "$1"
  if [ "$4" = note ]; then
    XDG_RUNTIME_DIR=$1 plant_note "$address"
    chmod 0700 "$1/lanvik"
  fi
  [ "$3" = user ] && [ ${#as_user[@]} -gt 0 ] && chown -R 65534:65534 "$1"
  return 0
}
cases=(
  "own-alone 0700 user none   quiet"
  "own-noted 0700 user note   asks"
  "shared    0777 user none   asks"
  "missing   -    -    -      asks"
)
# Another user's folder: root's, to nobody.
[ ${#as_user[@]} -gt 0 ] && cases+=("others    0700 root none   asks")
for c in "${cases[@]}"; do
  read -r name mode whose note expect <<<"$c"
  folder="$work/run-$name"
  [ "$name" = missing ] || runtime "$folder" "$mode" "$whose" "$note"
  loads DISPLAY=:0 DBUS_SESSION_BUS_ADDRESS="$address" XDG_RUNTIME_DIR="$folder" >"$work/with"
  grep -q 'calling init' "$work/with" || fail "$name: the loader's record is empty"
  case $expect in
    quiet)
      ! grep -E 'libdbus|libsystemd' "$work/with" || fail "$name: libdbus was loaded"
      [ "$(cat "$work/out/started" 2>/dev/null)" = "--program-dir $work/prog" ] ||
        fail "$name: the window program was not started at once: $(cat "$work/out/started" 2>/dev/null)"
      ;;
    asks)
      grep -q 'calling init: .*libdbus-1.so.3' "$work/with" || fail "$name: libdbus was not loaded"
      ;;
  esac
done
# Without a runtime folder at all, as ever.
loads DISPLAY=:0 DBUS_SESSION_BUS_ADDRESS="$address" >"$work/with"
grep -q 'calling init: .*libdbus-1.so.3' "$work/with" || fail "libdbus was not loaded with a bus"
echo "1 passed, 0 failed"

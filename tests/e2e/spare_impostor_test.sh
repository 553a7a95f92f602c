#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Another user's process that holds the spare's name, on a bus both users can reach: `lanvik`
# sends it nothing (not the environment with its secret, not a call at all) and starts its
# window cold, even with a note in the runtime folder that says a spare waits; with --verbose it
# says why. The process records every call it gets, and one made
# to it afterwards shows that it does.
# Usage: spare_impostor_test.sh LANVIK-COMMAND LANVIK-QT FAKE-SPARE
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool dbus-daemon gdbus runuser
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root, to run the other user's process as nobody"; exit 77; }
command=$1 qt=$2 fake=$3
start_display

mkdir "$work/prog"
cp "$command" "$work/prog/lanvik"
cp "$qt" "$work/prog/lanvik-qt"
cp "$fake" "$work/fake_spare"
printf '[COMMON]\n' >"$work/prog/LANVIK.INI"

# A bus that another user can reach, as a shared bus is.
start_bus --shared
address=$DBUS_SESSION_BUS_ADDRESS
chmod 755 "$work"

# The record is opened here, by this user: nobody may not write in this folder.
runuser -u nobody -- env DBUS_SESSION_BUS_ADDRESS="$address" QT_QPA_PLATFORM=offscreen \
  "$work/fake_spare" >"$work/calls" 2>"$work/fake.log" &
impostor=$!
track "$impostor"
within "the other user's process took no name" --log "$work/fake.log" grep -qx ready "$work/calls"
# A note for the bus, as a spare of this user killed without a word leaves: the command then
# asks the bus, which alone says whose the name is.
plant_note

SECRET_TOKEN=hunter2 "$work/prog/lanvik" --verbose >"$work/lanvik.log" 2>&1 &
client=$!
track "$client"
within "no cold window" --log "$work/lanvik.log" window_of "$client" '^Lanvik '

grep -q "ほかのユーザー（uid $(id -u nobody)）" "$work/lanvik.log" ||
  fail "--verbose did not say whose the name is: $(cat "$work/lanvik.log")"
[ "$(grep -cv '^ready$' "$work/calls")" -eq 0 ] ||
  fail "the other user's process was sent: $(cat "$work/calls")"

# The record works: a call made to the process now is in it.
gdbus call --session --dest org.lanvik.Lanvik --object-path /org/lanvik/Lanvik \
  --method org.freedesktop.Application.Activate "{'org.lanvik.environment': <b'SECRET_TOKEN=x'>}" \
  >/dev/null
within "the record shows no call" grep -qx 'org.freedesktop.Application.Activate SECRET' "$work/calls"
echo "1 passed, 0 failed"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Another user's process that holds the spare's name, on a bus both users can reach: `lanvik`
# sends it nothing (not the environment with its secret, not a call at all) and starts its
# window cold; with --verbose it says why. The process records every call it gets, and one made
# to it afterwards shows that it does.
# Usage: spare_impostor_test.sh LANVIK-COMMAND LANVIK-QT FAKE-SPARE
set -euo pipefail
source "$(dirname "$0")/../support/needs.sh"
needs Xvfb xdotool dbus-daemon gdbus runuser
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root, to run the other user's process as nobody"; exit 77; }
command=$1 qt=$2 fake=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
bus="" impostor="" client=""
cleanup() {
  for p in "$client" "$impostor" "$bus" "${XVFB_PID:-}"; do
    if [ -n "$p" ]; then kill "$p" 2>/dev/null || true; fi  # some have ended already
  done
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/../../scripts/xvfb.sh"
start_xvfb

mkdir "$work/prog"
cp "$command" "$work/prog/lanvik"
cp "$qt" "$work/prog/lanvik-qt"
cp "$fake" "$work/fake_spare"
printf '[COMMON]\n' >"$work/prog/LANVIK.INI"

# A bus of its own that starts no services and lets another user connect, as a shared bus would.
cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
chmod 755 "$work"
{ read -r address; read -r bus; } < <(dbus-daemon --config-file="$work/bus.conf" --fork \
  --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS=$address

# The record is opened here, by this user: nobody may not write in this folder.
runuser -u nobody -- env DBUS_SESSION_BUS_ADDRESS="$address" QT_QPA_PLATFORM=offscreen \
  "$work/fake_spare" >"$work/calls" 2>"$work/fake.log" &
impostor=$!
within "the other user's process took no name: $(cat "$work/fake.log")" grep -qx ready "$work/calls"

SECRET_TOKEN=hunter2 "$work/prog/lanvik" --verbose >"$work/lanvik.log" 2>&1 &
client=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$client" --name '^Lanvik ' |
  head -n 1) || fail "no cold window: $(cat "$work/lanvik.log")"
[ -n "$window" ] || fail "no cold window"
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

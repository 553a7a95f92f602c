#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A spare serves its own user only: on a session bus that another user may reach, a call from
# that user (nobody) to wake it is refused, and the spare stays a spare, with its name and no
# window. Nobody's own spare, given a runtime folder that is not nobody's alone (root's, one
# that others may write in, none), leaves no note there, and nobody's `lanvik` asks the bus for
# it as ever. Runs as root, who can call as nobody.
# Usage: spare_other_user_test.sh LANVIK-COMMAND LANVIK-QT
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool dbus-daemon dbus-send gdbus setpriv
[ "$(id -u)" -eq 0 ] || { echo "SKIP: only root can call the spare as another user"; exit 77; }
command=$1 qt=$2
start_display
mkdir "$work/prog"
cp "$command" "$work/prog/lanvik"
cp "$qt" "$work/prog/lanvik-qt"
printf '[COMMON]\n' >"$work/prog/LANVIK.INI"
start_bus --shared

as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
call() {  # METHOD ARGUMENTS...: the spare's method, called as nobody; its answer on the output
  as_nobody gdbus call --session --dest org.lanvik.Lanvik --object-path /org/lanvik/Lanvik \
    --method "$@" 2>&1
}
owned_by_spare() { [ "$(owner)" = "$spare" ]; }

"$work/prog/lanvik" --spare >"$work/spare.log" 2>&1 &
spare=$!
track "$spare"
within "the spare took no name" --log "$work/spare.log" owned_by_spare

# The other user reaches the spare (the bus lets it: a ping is answered)...
answer=$(call org.freedesktop.DBus.Peer.Ping) || fail "nobody cannot reach the spare: $answer"
# ...but its call to wake it, with no folder or file of its own (as a desktop's), is refused.
if answer=$(call org.freedesktop.Application.Activate '{}'); then
  fail "the spare took another user's call: $answer"
fi
grep -q 'Error' <<<"$answer" || fail "the call was not refused by an error: $answer"
# The spare has handled the call by the time it answers another one.
call org.freedesktop.DBus.Peer.Ping >/dev/null || fail "the spare no longer answers"
owned_by_spare || fail "the spare gave up its name to another user's call"
! windows_of "$spare" >/dev/null || fail "another user's call showed the window"
alive "$spare" || fail "the spare ended: $(cat "$work/spare.log")"
kill "$spare"
within "the spare kept the name" eval "! owner"

chmod 755 "$work"
for c in "root 0755" "nobody 0777" "missing -"; do
  read -r whose mode <<<"$c"
  folder="$work/run-$whose"
  if [ "$whose" != missing ]; then
    mkdir -m "$mode" "$folder"
    chown "$whose:" "$folder"
  fi
  # (Not through the function: the process started in the background is the spare itself.)
  setpriv --reuid=65534 --regid=65534 --clear-groups env XDG_RUNTIME_DIR="$folder" \
    "$work/prog/lanvik" --spare >"$work/spare.log" 2>&1 &
  spare=$!
  track "$spare"
  within "$whose: nobody's spare took no name" --log "$work/spare.log" owned_by_spare
  setpriv --reuid=65534 --regid=65534 --clear-groups env XDG_RUNTIME_DIR="$folder" \
    "$work/prog/lanvik" --verbose >"$work/lanvik.log" 2>&1 &
  client=$!
  track "$client"
  within "$whose: the spare shows no window" --log "$work/lanvik.log" windows_of "$spare"
  wait "$client" || fail "$whose: lanvik failed: $(cat "$work/lanvik.log")"
  grep -qF 'ウィンドウを表示しました' "$work/lanvik.log" || fail "$whose: --verbose said: $(cat "$work/lanvik.log")"
  # Were there a note, it would be in a folder the spare made.
  [ ! -e "$folder/lanvik" ] || fail "$whose: the spare left a note: $(ls -la "$folder/lanvik")"
  within "$whose: the woken spare left no next one" eval '[ "$(owner)" != "$spare" ] && owner'
  next=$(owner)
  track "$next"
  kill "$spare" "$next"
  within "$whose: the next spare kept the name" eval "! owner"
done
echo "1 passed, 0 failed"

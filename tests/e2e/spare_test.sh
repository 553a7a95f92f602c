#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A spare, woken by the `lanvik` command on a private session bus: the window comes from the
# spare, runs with the caller's working folder and environment, has its icon, and a new spare
# takes the name. A spare for another settings file or another language does not serve (the
# window starts cold), nor does a spare with no bus at all stand in the way. A waiting spare
# leaves a note in the runtime folder, which it takes back when it is woken or ended; a note
# left by a spare killed without a word still gives a cold start.
# Usage: spare_test.sh LANVIK-COMMAND LANVIK-QT
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool xprop dbus-daemon dbus-send
command=$1 qt=$2
start_display

# A portable Lanvik: the command and the window program in a folder of their own.
mkdir "$work/prog" "$work/elsewhere"
cp "$command" "$work/prog/lanvik"
cp "$qt" "$work/prog/lanvik-qt"
ini="$work/prog/LANVIK.INI"
printf '%s\n' '[COMMON]' '00="/bin/sh"' 'TOP= 750' 'LEFT= 1500' 'WIDTH= 4500' '[/bin/sh]' 'DOS="1"' 'STDOUT="1"' 'STDERR="0"' 'VIEW="0"' 'LFN="0"' \
  "00=\"-c 'pwd; echo \"\$VAR\"; echo \"\$DESKTOP_STARTUP_ID\"'\"" >"$ini"

start_bus
main_window_of() { window_of "$1" '^Lanvik '; }  # fails when the process shows none
owned_by() { [ "$(owner)" = "$1" ]; }
owned_by_another_than() { local p; p=$(owner) && [ "$p" != "$1" ]; }
# The icon's sizes, read whole: the property holds all of its pixels.
has_icon() {
  local icon
  icon=$(xprop -id "$1" _NET_WM_ICON) || return 1
  grep -q 'Icon (16 x 16)' <<<"$icon"
}

"$work/prog/lanvik" --spare >"$work/spare.log" 2>&1 &
spare=$!
track "$spare"
within "the spare took no name" --log "$work/spare.log" owner
[ "$(owner)" = "$spare" ] || fail "the name is not the spare's"
within "the spare left no note" --log "$work/spare.log" noted_by "$spare"
[ "$(stat -c %a "$(dirname "$(spare_note)")")" = 700 ] || fail "others may write the notes' folder"
! windows_of "$spare" >/dev/null || fail "the spare shows a window"
# A second spare finds the name taken and says so.
if "$work/prog/lanvik" --spare >"$work/second.log" 2>&1; then fail "a second spare started"; fi
grep -q '待機できません' "$work/second.log" || fail "the second spare said: $(cat "$work/second.log")"

# Woken from another folder with a variable of its own; the command ends once the spare has it.
(cd "$work/elsewhere" && VAR="from the caller" DESKTOP_STARTUP_ID="lanvik-test_TIME42" \
  "$work/prog/lanvik") || fail "lanvik failed"
within "the spare shows no window" main_window_of "$spare"
window=$(main_window_of "$spare")
within "no new spare took the name" owned_by_another_than "$spare"
next=$(owner)
track "$next"
within "the next spare left no note" noted_by "$next"  # in the place of the woken one's
has_icon "$window" || fail "the window has no icon: $(xprop -id "$window" _NET_WM_ICON | cut -c 1-200)"
# The launch's startup token, which the window manager gives the focus by, is the window's.
token=$(xprop -id "$window" _NET_STARTUP_ID)
grep -qF '"lanvik-test_TIME42"' <<<"$token" || fail "the window has not the caller's startup token: $token"
ready_for_keys "$window"
xdotool key Return
within "no result file" test -s "$work/prog/LVKTMP.TXT"
diff <(printf '%s\n' "$work/elsewhere" "from the caller" "") "$work/prog/LVKTMP.TXT" ||
  fail "the run did not have the caller's folder and variable"
# The place and width stored in the file, read when the spare woke.
geometry=$(xdotool getwindowgeometry "$window")
grep -q 'Position: 100,50' <<<"$geometry" && grep -q 'Geometry: 300x' <<<"$geometry" ||
  fail "the window is not where the file says: $geometry"
# The woken spare is an ordinary Lanvik: Alt+Q ends it and stores its place.
xdotool key alt+q
within "the woken spare did not end" eval "! alive $spare"
for line in 'TOP= 750' 'LEFT= 1500' 'WIDTH= 4500'; do
  grep -qxF "$line" "$ini" || fail "quitting did not store $line: $(cat "$ini")"
done

# A spare for the folder's file does not serve another settings file: that window starts cold.
printf '[COMMON]\n' >"$work/other.ini"
"$work/prog/lanvik" --verbose --settings "$work/other.ini" >"$work/cold.log" 2>&1 &
client=$!
track "$client"
within "no cold window for the other settings file" main_window_of "$client"
grep -qF '待機中の Lanvik が断りました' "$work/cold.log" || fail "not refused: $(cat "$work/cold.log")"
# A cold window takes its icon after its first paint.
within "the cold window has no icon" has_icon "$(main_window_of "$client")"
kill "$client"
wait "$client" 2>/dev/null || true

# Nor does it serve a caller whose environment chooses the interface's language otherwise: its
# window is made in the spare's language.
LANGUAGE=en "$work/prog/lanvik" --verbose >"$work/english.log" 2>&1 &
client=$!
track "$client"
within "no cold window for another language" --log "$work/english.log" main_window_of "$client"
owned_by "$next" || fail "the spare woke for another language"
grep -qF 'the waiting Lanvik refused' "$work/english.log" || fail "not refused: $(cat "$work/english.log")"
kill "$client"
wait "$client" 2>/dev/null || true

# A spare for a settings file named relative to its folder serves that file to a caller in
# another folder that names it absolutely.
mkdir "$work/files"
kill "$next"  # the next spare, which holds the name
within "the next spare kept the name" eval "! owner"
within "the ended spare left its note" eval "! test -e $(spare_note)"
printf '[COMMON]\nLEFT= 3000\nTOP= 1500\nWIDTH= 6000\n' >"$work/files/named.ini"
(cd "$work/files" && exec "$work/prog/lanvik" --spare --settings named.ini) >"$work/named.log" 2>&1 &
spare=$!
track "$spare"
within "the spare for named.ini took no name" --log "$work/named.log" spare_ready "$spare"
# Edited while the spare waits, to as many bytes and with its modification time put back, as a
# tool that keeps the time does: the woken spare reads the file as it is now.
touch -r "$work/files/named.ini" "$work/stamp"
printf '[COMMON]\nLEFT= 4500\nTOP= 2250\nWIDTH= 6000\n' >"$work/files/named.ini"
touch -r "$work/stamp" "$work/files/named.ini"
(cd "$work/elsewhere" && "$work/prog/lanvik" --settings "$work/files/named.ini") || fail "lanvik failed"
within "the spare for named.ini shows no window" main_window_of "$spare"
geometry=$(xdotool getwindowgeometry "$(main_window_of "$spare")")
grep -q 'Position: 300,150' <<<"$geometry" || fail "the spare did not read named.ini as edited: $geometry"
within "no new spare took the name after the one for named.ini" owned_by_another_than "$spare"
next=$(owner)
track "$next"
kill "$spare"
wait "$spare" 2>/dev/null || true

# A spare killed without a word leaves its note: the command asks the bus, finds no spare,
# and starts the window cold; the note stays for the next spare to replace.
within "the next spare left no note" noted_by "$next"
kill -KILL "$next"
within "the killed spare kept the name" eval "! owner"
"$work/prog/lanvik" --verbose >"$work/stale.log" 2>&1 &
client=$!
track "$client"
within "no cold window after a killed spare" --log "$work/stale.log" main_window_of "$client"
grep -qF '待機中の Lanvik はありません' "$work/stale.log" || fail "--verbose said: $(cat "$work/stale.log")"
noted_by "$next" || fail "the note of the killed spare went"
kill "$client"
wait "$client" 2>/dev/null || true

# A spare takes back only its own note: one that names another spare by now (as after the bus
# was started again at the same address) is left to that spare.
"$work/prog/lanvik-qt" --spare >"$work/overtaken.log" 2>&1 &
spare=$!
track "$spare"
within "the spare took no name" --log "$work/overtaken.log" spare_ready "$spare"
echo 1 >"$(spare_note)"
kill "$spare"
within "the spare did not end" eval "! alive $spare"
noted_by 1 || fail "the spare took back a note that was not its own"

# Woken, a spare takes its note back: one the bus started (which here starts no next one, for
# want of a service folder) leaves none behind.
DBUS_STARTER_BUS_TYPE=session "$work/prog/lanvik-qt" --spare >"$work/started.log" 2>&1 &
spare=$!
track "$spare"
within "the spare took no name" --log "$work/started.log" spare_ready "$spare"
"$work/prog/lanvik" || fail "lanvik failed"
within "the spare shows no window" main_window_of "$spare"
within "the woken spare left its note" eval "! test -e $(spare_note)"

# No bus at all: the command starts the window cold, as ever.
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$work/prog/lanvik" >"$work/nobus.log" 2>&1 &
client=$!
track "$client"
within "no cold window without a bus" --log "$work/nobus.log" main_window_of "$client"
echo "1 passed, 0 failed"

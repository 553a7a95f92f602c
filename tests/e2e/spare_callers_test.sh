#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whom a spare serves, on a private session bus and two virtual displays: it waits in the home
# folder, holding no caller's folder; a caller on another display, in a folder that was
# removed, or naming a file for its folder, is refused, and `lanvik` starts that window cold
# and says why with --verbose; a spare whose program file was replaced refuses, ends and leaves
# a spare of the new file; a caller on the spare's display, however it spells it, is served.
# Usage: spare_callers_test.sh LANVIK-COMMAND LANVIK-QT
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool dbus-daemon dbus-send gdbus
command=$1 qt=$2
spare="" client=""
start_display
other=$DISPLAY
start_display
own=$DISPLAY  # the spare's; each caller below names its display

mkdir "$work/prog" "$work/elsewhere"
cp "$command" "$work/prog/lanvik"
cp "$qt" "$work/prog/lanvik-qt"
printf '[COMMON]\n' >"$work/prog/LANVIK.INI"

start_bus
owned_by() { [ "$(owner)" = "$1" ]; }
main_window_on() {  # the shown main window of a process on a display; fails when it has none
  DISPLAY=$2 window_of "$1" '^Lanvik '
}
# Starts `lanvik --verbose` on a display from a folder, in the background: sets `client`.
call() {
  (cd "$2" && DISPLAY=$1 exec "$work/prog/lanvik" --verbose) >"$work/client.log" 2>&1 &
  client=$!
  track "$client"
}
# The caller's window is a cold one: its own process shows it, and the spare shows none.
cold() {
  within "no cold window for $1" --log "$work/client.log" main_window_on "$client" "$2"
  ! main_window_on "$spare" "$own" >/dev/null || fail "the spare showed its window for $1"
  ! main_window_on "$spare" "$other" >/dev/null || fail "the spare showed its window for $1"
  grep -qF "$3" "$work/client.log" || fail "--verbose did not say why for $1: $(cat "$work/client.log")"
  grep -qF 'ウィンドウを新しく起動します' "$work/client.log" || fail "--verbose for $1: $(cat "$work/client.log")"
  kill "$client"
  wait "$client" 2>/dev/null || true
  client=""
  [ "${4:-}" = stepped-aside ] || owned_by "$spare" || fail "the spare gave up its name for $1"
}

# Started from a folder of its own, the spare waits in the home folder.
(cd "$work/elsewhere" && DISPLAY=$own exec "$work/prog/lanvik" --spare) >"$work/spare.log" 2>&1 &
spare=$!
track "$spare"
owned_by_another_than() { local p; p=$(owner) && [ "$p" != "$1" ]; }
within "the spare took no name" --log "$work/spare.log" spare_ready "$spare"
[ "$(readlink "/proc/$spare/cwd")" = "$(cd ~ && pwd -P)" ] ||
  fail "the waiting spare holds the folder $(readlink "/proc/$spare/cwd")"

# A caller on the other display gets its window there, cold.
call "$other" "$work/elsewhere"
cold "another display" "$other" "DISPLAY が違います（待機中: $own、呼び出し元: $other）"

# A caller in a folder that was removed: a cold start, which runs in that folder as ever.
mkdir "$work/gone"
(cd "$work/gone" && rmdir "$work/gone" && DISPLAY=$own exec "$work/prog/lanvik" --verbose) \
  >"$work/client.log" 2>&1 &
client=$!
track "$client"
within "no cold window in a removed folder" --log "$work/client.log" main_window_on "$client" "$own"
[ "$(readlink "/proc/$client/cwd")" = "$work/gone (deleted)" ] ||
  fail "the cold window runs in $(readlink "/proc/$client/cwd")"
cold "a removed folder" "$own" "作業フォルダーがわかりません"

# A call that names a file, or a folder that is not there, for its working folder (as GLib
# spells byte strings, with a NUL at the end).
printf 'x' >"$work/file"
for folder in "$work/file|はフォルダーではありません" "$work/none|がありません"; do
  if gdbus call --session --dest org.lanvik.Lanvik --object-path /org/lanvik/Lanvik \
    --method org.lanvik.Spare.Prepare \
    "{'org.lanvik.working-folder': <b'${folder%|*}'>, 'org.lanvik.program-dir': <b'$work/prog'>, 'org.lanvik.settings-file': <b''>}" \
    >"$work/gdbus.log" 2>&1; then
    fail "the spare would serve the folder ${folder%|*}"
  fi
  grep -qF "NotServed" "$work/gdbus.log" && grep -qF "${folder#*|}" "$work/gdbus.log" ||
    fail "the call for ${folder%|*} got: $(cat "$work/gdbus.log")"
done
owned_by "$spare" || fail "the spare gave up its name"

# The program file replaced under the waiting spare, as an upgrade does: the caller starts
# the new file cold, the old spare ends, and a spare of the new file takes the name.
cp "$qt" "$work/prog/lanvik-qt.new"
mv -f "$work/prog/lanvik-qt.new" "$work/prog/lanvik-qt"
call "$own" "$work/elsewhere"
cold "a replaced program" "$own" "が起動後に置き換えられました" stepped-aside
within "the replaced spare did not end" eval "! alive $spare"
wait "$spare" 2>/dev/null || true
old=$spare
spare=""
within "no spare of the new program took the name" owned_by_another_than "$old"
spare=$(owner)
track "$spare"
within "the spare of the new program left no note" spare_ready "$spare"
[ "$(readlink "/proc/$spare/exe")" = "$work/prog/lanvik-qt" ] ||
  fail "the new spare runs $(readlink "/proc/$spare/exe")"

# The spare's own display, spelled as the local socket and with its screen: served.
call "unix${own}.0" "$work/elsewhere"
within "the spare shows no window for its own display" --log "$work/client.log" \
  main_window_on "$spare" "$own"
wait "$client" || fail "lanvik failed: $(cat "$work/client.log")"
client=""
grep -qF 'ウィンドウを表示しました' "$work/client.log" || fail "--verbose said: $(cat "$work/client.log")"
[ "$(readlink "/proc/$spare/cwd")" = "$work/elsewhere" ] || fail "the woken window runs elsewhere"
within "no next spare took the name" owned_by_another_than "$spare"
track "$(owner)"
echo "1 passed, 0 failed"

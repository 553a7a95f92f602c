#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A Lanvik installed where its user cannot write (as a package installs it in /usr/bin), started
# by a normal user (nobody, when the tests run as root): the settings file and the result files
# go to the user's XDG folders, and no message box appears.
# Usage: xdg_test.sh LANVIK-BINARY [WINDOW-PROGRAM]   (the second for a `lanvik` command, which
# finds its window program in ../libexec/lanvik as installed)
set -euo pipefail
source "$(dirname "$0")/../support/needs.sh"
needs Xvfb xdotool setpriv
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 755 "$work"
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  kill "${XVFB_PID:-}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/../../scripts/xvfb.sh"
start_xvfb

# The program's folder: root's when the tests run as root, read-only otherwise.
mkdir "$work/bin"
cp "$binary" "$work/bin/lanvik"
if [ -n "${2:-}" ]; then
  mkdir -p "$work/libexec/lanvik"
  cp "$2" "$work/libexec/lanvik/lanvik-qt"
fi
home="$work/home"
mkdir -m 0777 "$home"
if [ "$(id -u)" -eq 0 ]; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
else
  chmod 0555 "$work/bin"
  as_user=()
fi
run() {
  "${as_user[@]}" env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME HOME="$home" QT_QPA_PLATFORM=xcb \
    DISPLAY="$DISPLAY" "$work/bin/lanvik" >"$work/lanvik.log" 2>&1 &
  app=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lanvik ' | head -n 1) ||
    fail "no main window: $(cat "$work/lanvik.log")"
  sleep 0.5
  ! xdotool search --onlyvisible --name '^Lanvik$' >/dev/null 2>&1 ||
    fail "a message box appeared"
}
quit() {
  xdotool windowfocus --sync "$window" key alt+q
  for _ in $(seq 100); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  ! kill -0 "$app" 2>/dev/null || fail "Lanvik did not end"
  app=""
}

ini="$home/.config/lanvik/LANVIK.INI"
run
[ -f "$ini" ] || fail "no settings file in ~/.config/lanvik"
grep -qxF "OUTFILE=\"$home/.cache/lanvik/LVKTMP.TXT\"" "$ini" || fail "OUTFILE: $(cat "$ini")"
grep -qxF "ERRFILE=\"$home/.cache/lanvik/LVKERR.TXT\"" "$ini" || fail "ERRFILE: $(cat "$ini")"
[ -d "$home/.cache/lanvik" ] || fail "no ~/.cache/lanvik"
quit
[ ! -e "$work/bin/LANVIK.INI" ] || fail "a settings file beside the program"

# A run with STD set puts its output in the cache folder.
sed -i 's|^\[COMMON\]$|[COMMON]\n00="/bin/echo"|' "$ini"
printf '[/bin/echo]\nDOS="0"\nSTDOUT="1"\nSTDERR="0"\nVIEW="0"\n' >>"$ini"
run
xdotool windowfocus --sync "$window" key Return
for _ in $(seq 100); do [ -s "$home/.cache/lanvik/LVKTMP.TXT" ] && break; sleep 0.1; done
[ -s "$home/.cache/lanvik/LVKTMP.TXT" ] || fail "the run's output is not in ~/.cache/lanvik"
quit
echo "1 passed, 0 failed"

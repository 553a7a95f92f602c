#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A Lanvik installed where its user cannot write (as a package installs it in /usr/bin), started
# by a normal user (nobody, when the tests run as root): the settings file and the result files
# go to the user's XDG folders, and no message box appears.
# Usage: xdg_test.sh LANVIK-BINARY [WINDOW-PROGRAM]   (the second for a `lanvik` command, which
# finds its window program in ../libexec/lanvik as installed)
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool xprop setpriv
binary=$1
chmod 755 "$work"
start_display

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
  track "$app"
  within "no main window" --log "$work/lanvik.log" window_of "$app" '^Lanvik '
  window=$(window_of "$app" '^Lanvik ')
  # A message box would come before the main window takes keys.
  ready_for_keys "$window"
  ! window_of "$app" '^Lanvik$' >/dev/null || fail "a message box appeared"
}
quit() {
  ready_for_keys "$window"
  xdotool key alt+q
  within "Lanvik did not end" eval "! alive $app"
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
xdotool key Return
within "the run's output is not in ~/.cache/lanvik" test -s "$home/.cache/lanvik/LVKTMP.TXT"
quit
echo "1 passed, 0 failed"

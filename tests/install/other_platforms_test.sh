#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window program on Qt's platforms without a window system: it starts, and ends as asked
# (kill -TERM) with status 0. The offscreen platform answers as an X11 application that has no
# X connection; the minimal one has no fonts, so the missing font's message box is open when the
# signal comes, before the event loop has started. An end as asked says nothing of Qt's.
# Usage: other_platforms_test.sh LANVIK-BINARY
set -euo pipefail
binary=$1
fail() { echo "FAIL: $*"; exit 1; }
tmp=$(mktemp -d)
app=""
trap 'if [ -n "$app" ]; then kill -KILL "$app" 2>/dev/null || true; fi; rm -rf "$tmp"' EXIT
# Under the sanitizers, Qt's platforms keep allocations of their own until the process ends;
# leaks of the program's code are looked for in process (the app tests).
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
# Waits up to 30 s for a shell condition.
within() {
  local what=$1
  shift
  for _ in $(seq 300); do
    if eval "$*"; then return 0; fi
    sleep 0.1
  done
  fail "$what"
}
alive() { kill -0 "$app" 2>/dev/null; }

# platform | what standard error says of the fonts
cases="offscreen|
minimal|No Japanese font is installed"
while IFS='|' read -r platform said; do
  folder="$tmp/$platform"
  mkdir -m 700 "$folder" "$folder/runtime"
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u LANGUAGE -u LC_ALL \
    LANG=C.UTF-8 XDG_RUNTIME_DIR="$folder/runtime" QT_QPA_PLATFORM="$platform" \
    "$binary" --settings "$folder/LANVIK.INI" >"$folder/log" 2>&1 &
  app=$!
  # A first start writes its settings file once the window is made and hears the signals.
  within "$platform: no settings file written: $(cat "$folder/log")" \
    "[ -s '$folder/LANVIK.INI' ] || ! alive"
  alive || fail "$platform: the program ended by itself: $(cat "$folder/log")"
  kill -TERM "$app"
  within "$platform: the program did not end when asked: $(cat "$folder/log")" "! alive"
  status=0
  wait "$app" || status=$?
  app=""
  [ "$status" -eq 0 ] || fail "$platform: ended with status $status: $(cat "$folder/log")"
  if [ -n "$said" ]; then
    grep -qF "$said" "$folder/log" || fail "$platform: standard error said: $(cat "$folder/log")"
  fi
  grep -q '^WIDTH=' "$folder/LANVIK.INI" || fail "$platform: the window's place was not stored"
  # An end as asked is quiet: no warning of Qt's about the order things ended in.
  ! grep -F 'QApplication' "$folder/log" || fail "$platform: standard error said: $(cat "$folder/log")"
done <<<"$cases"
echo "2 passed, 0 failed"

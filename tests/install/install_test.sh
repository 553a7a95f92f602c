#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the portable Lanvik it gives.
# Usage: install_test.sh BUILD-DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
[ -x "$prefix/bin/lanvik" ] || fail "no bin/lanvik"
desktop="$prefix/share/applications/org.lanvik.Lanvik.desktop"
[ -f "$desktop" ] || fail "no desktop entry"
grep -qx "Exec=$prefix/bin/lanvik" "$desktop" || fail "Exec does not name the installed binary"
grep -q '^Name\[ja\]=' "$desktop" || fail "no Japanese name"
for size in 16 32 48 256; do
  [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/org.lanvik.Lanvik.png" ] || fail "no ${size}px icon"
done
[ -f "$prefix/share/icons/hicolor/scalable/apps/org.lanvik.Lanvik.svg" ] || fail "no scalable icon"
metainfo="$prefix/share/metainfo/org.lanvik.Lanvik.metainfo.xml"
[ -f "$metainfo" ] || fail "no AppStream metadata"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >/dev/null || fail "AppStream metadata does not validate"
fi
echo "1 passed, 0 failed"

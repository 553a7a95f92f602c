#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a temporary prefix and checks the portable Lanvik it gives.
# Usage: install_test.sh BUILD-DIR
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs desktop-file-validate
build=$1
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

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
# What software centres read: the binary, the launchable entry, a content rating, and the
# desktop entry's categories.
grep -qF '<binary>lanvik</binary>' "$metainfo" || fail "AppStream names no binary"
grep -qF '<project_license>MIT</project_license>' "$metainfo" || fail "AppStream names another licence"
grep -qF '<launchable type="desktop-id">org.lanvik.Lanvik.desktop</launchable>' "$metainfo" ||
  fail "AppStream names no launchable desktop entry"
grep -qF '<content_rating type="oars-1.1"' "$metainfo" || fail "AppStream has no content rating"
for category in $(sed -n 's/^Categories=//p' "$desktop" | tr ';' ' '); do
  grep -qF "<category>$category</category>" "$metainfo" || fail "AppStream lacks category $category"
done
[ "$(grep -c '<category>' "$metainfo")" -eq "$(sed -n 's/^Categories=//p' "$desktop" | tr ';' '\n' | grep -c .)" ] ||
  fail "AppStream and the desktop entry have other categories"
grep -q '^StartupWMClass=lanvik$' "$desktop" || fail "the desktop entry names no window class"
[ -f "$prefix/share/man/man1/lanvik.1.gz" ] || fail "no man page"
[ -f "$prefix/share/man/ja/man1/lanvik.1.gz" ] || fail "no Japanese man page"

# The window program, and the spare: its bus service, user unit and autostart entry all start
# the installed command; a desktop that activates Lanvik over the bus finds the service.
[ -x "$prefix/libexec/lanvik/lanvik-qt" ] || fail "no libexec/lanvik/lanvik-qt"
grep -q '^DBusActivatable=true$' "$desktop" || fail "the desktop entry is not D-Bus activatable"
service="$prefix/share/dbus-1/services/org.lanvik.Lanvik.service"
grep -qx 'Name=org.lanvik.Lanvik' "$service" && grep -qx "Exec=$prefix/bin/lanvik --spare" "$service" ||
  fail "the bus service does not start the spare: $(cat "$service")"
unit="$prefix/lib/systemd/user/lanvik-spare.service"
grep -qx "ExecStart=$prefix/bin/lanvik --spare" "$unit" || fail "the user unit: $(cat "$unit")"
autostart="$prefix/share/lanvik/autostart/org.lanvik.Lanvik.Spare.desktop"
grep -qx "Exec=$prefix/bin/lanvik --spare" "$autostart" || fail "the autostart entry: $(cat "$autostart")"
desktop-file-validate "$autostart" || fail "the autostart entry does not validate"

# A portable folder copied whole: its command finds its own window program.
cp -a "$prefix" "$prefix.copy"
rm -rf "$prefix/libexec"  # the copy must not need the original's
[[ $(env -u DBUS_SESSION_BUS_ADDRESS "$prefix.copy/bin/lanvik" --version) =~ ^lanvik\ [0-9] ]] ||
  fail "the copied folder's lanvik does not run"

# The README's steps that put Lanvik in the menu work in a fresh home folder.
home="$work/home"
mkdir "$home"
readme="$(dirname "$0")/../../README.md"
steps=$(sed -n '/^## Installing it into a folder of your own/,/^## /p' "$readme" |
  grep -E '^    (mkdir|ln|cp) ' | sed "s|~/opt/lanvik|$prefix|g")
[ "$(wc -l <<<"$steps")" -ge 3 ] || fail "the README's menu steps were not found"
HOME=$home bash -euo pipefail -c "$steps" || fail "the README's menu steps failed: $steps"
[ -f "$home/.local/share/applications/org.lanvik.Lanvik.desktop" ] || fail "no menu entry"
[ -f "$home/.local/share/icons/hicolor/48x48/apps/org.lanvik.Lanvik.png" ] || fail "no menu icon"
[ -f "$home/.local/share/dbus-1/services/org.lanvik.Lanvik.service" ] ||
  fail "no bus service for the menu entry"
echo "1 passed, 0 failed"

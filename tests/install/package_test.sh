#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package from a build folder and checks it: what it installs into /usr, what
# it depends on, what lintian says; then the packaged program, started by a normal user, keeps
# its settings and results in the XDG folders. Usage: package_test.sh BUILD-DIR
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs cpack dpkg-deb lintian readelf
build=$1
here=$(cd "$(dirname "$0")" && pwd)

cpack -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  fail "cpack: $(cat "$work/cpack.log")"
debs=("$work"/lanvik_*_*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "no lanvik_<version>_<arch>.deb"
[[ $(basename "$deb") =~ ^lanvik_[0-9]+\.[0-9]+\.[0-9]+_$(dpkg --print-architecture)\.deb$ ]] ||
  fail "the package is named $(basename "$deb")"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/lanvik ./usr/libexec/lanvik/lanvik-qt \
  ./usr/share/applications/org.lanvik.Lanvik.desktop \
  ./usr/share/dbus-1/services/org.lanvik.Lanvik.service ./usr/lib/systemd/user/lanvik-spare.service \
  ./usr/share/lanvik/autostart/org.lanvik.Lanvik.Spare.desktop \
  ./usr/share/icons/hicolor/48x48/apps/org.lanvik.Lanvik.png \
  ./usr/share/icons/hicolor/scalable/apps/org.lanvik.Lanvik.svg \
  ./usr/share/metainfo/org.lanvik.Lanvik.metainfo.xml ./usr/share/man/man1/lanvik.1.gz \
  ./usr/share/man/ja/man1/lanvik.1.gz \
  ./usr/share/doc/lanvik/copyright; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
for d in 'fonts-ipafont-gothic | fonts-noto-cjk' xdg-utils qt6-wayland libqt6widgets6 libc6; do
  grep -qF "$d" <<<"$depends" || fail "Depends lacks $d: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = qt6-translations-l10n ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
errors=$(lintian --no-tag-display-limit "$deb" 2>&1 | grep -E '^(E|W):' || true)
[ -z "$errors" ] || fail "lintian: $errors"

dpkg-deb -x "$deb" "$work/root"
# A free licence, in the machine-readable form Debian reads.
copyright="$work/root/usr/share/doc/lanvik/copyright"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright" &&
  grep -qx 'License: MIT' "$copyright" || fail "the copyright file: $(cat "$copyright")"
# The packaged programs search the system's folders alone: no RUNPATH or RPATH of their own.
for program in usr/bin/lanvik usr/libexec/lanvik/lanvik-qt; do
  ! readelf -d "$work/root/$program" | grep -E '\((RUNPATH|RPATH)\)' ||
    fail "the packaged $program carries a search path"
done
grep -qx 'Exec=/usr/bin/lanvik' "$work/root/usr/share/applications/org.lanvik.Lanvik.desktop" ||
  fail "the desktop entry does not start /usr/bin/lanvik"
grep -qx 'Exec=/usr/bin/lanvik --spare' "$work/root/usr/share/dbus-1/services/org.lanvik.Lanvik.service" ||
  fail "the bus does not start the spare with /usr/bin/lanvik"
grep -qx 'ExecStart=/usr/bin/lanvik --spare' "$work/root/usr/lib/systemd/user/lanvik-spare.service" ||
  fail "the user unit does not start /usr/bin/lanvik --spare"
bash "$here/xdg_test.sh" "$work/root/usr/bin/lanvik" "$work/root/usr/libexec/lanvik/lanvik-qt" >/dev/null || fail "the packaged program as a normal user"
echo "1 passed, 0 failed"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages Lanvik needs that are missing (as root, or through sudo).
# Usage: scripts/deps.sh build|run|test|bench
set -euo pipefail

build=(cmake ninja-build g++ lld pkg-config libdbus-1-dev libxcb1-dev qt6-base-dev libgl-dev libglib2.0-dev fonts-ipafont-gothic
  xdg-utils qt6-translations-l10n qt6-l10n-tools qt6-tools-dev qt6-wayland)
run=(xvfb xauth x11-utils xdotool imagemagick openbox weston qt6-wayland)
bench=(libbenchmark-dev time valgrind jq xvfb xauth dbus-daemon dbus-bin)
test=(googletest libgtest-dev libgmock-dev libbenchmark-dev clang-format xvfb xauth x11-utils xdotool
  imagemagick desktop-file-utils appstream weston qt6-wayland openbox dpkg-dev file lintian
  dbus-daemon dbus-bin e2fsprogs mount python3 clang libglib2.0-bin at-spi2-core python3-gi
  gir1.2-atspi-2.0)

want=("${build[@]}")
case "${1:-build}" in
  build) ;;
  run) want+=("${run[@]}") ;;
  test) want+=("${test[@]}") ;;
  bench) want+=("${bench[@]}") ;;
  *) echo "usage: $0 build|run|test|bench" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep 'install ok installed' >/dev/null || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

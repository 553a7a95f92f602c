#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Lanvik and starts it. Without a display it starts it on a virtual one (Xvfb), saves a
# screenshot to build/lanvik.png and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target lanvik lanvik_qt

# Qt wants a private runtime folder (a login session has one); without it, it warns and makes
# its own under /tmp. This one is made with mode 0700 and goes when the script ends.
runtime=
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime=$(mktemp -d)
  chmod 0700 "$runtime"
  export XDG_RUNTIME_DIR="$runtime"
fi
# The build folder is writable, so Lanvik would keep its settings there: it is given the user's
# own settings file instead, as an installed Lanvik has it, or for the screenshot one that goes
# when the script ends.
scratch=$(mktemp -d)
app= XVFB_PID=
trap 'kill ${app:+"$app"} ${XVFB_PID:+"$XVFB_PID"} 2>/dev/null || true; rm -rf "$scratch"; [ -z "$runtime" ] || rm -rf "$runtime"' EXIT

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  config="${XDG_CONFIG_HOME:-$HOME/.config}/lanvik"
  mkdir -p "$config"
  build/lanvik --settings "$config/LANVIK.INI"
  exit
fi

echo "No display: starting Lanvik on a virtual display to take a screenshot."
source scripts/xvfb.sh
start_xvfb
build/lanvik --settings "$scratch/LANVIK.INI" &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lanvik ' | head -n 1)
sleep 1  # let the first paint finish
import -window "$window" build/lanvik.png
echo "Screenshot: build/lanvik.png"

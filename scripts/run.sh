#!/usr/bin/env bash
# Builds Lanvik and starts it. Without a display it starts it on a virtual one (Xvfb), saves a
# screenshot to build/lanvik.png and stops.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target lanvik lanvik_qt

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/lanvik
fi

echo "No display: starting Lanvik on a virtual display to take a screenshot."
source scripts/xvfb.sh
start_xvfb
trap 'kill "${app:-}" "$XVFB_PID" 2>/dev/null || true' EXIT
build/lanvik &
app=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lanvik ' | head -n 1)
sleep 1  # let the first paint finish
import -window "$window" build/lanvik.png
echo "Screenshot: build/lanvik.png"

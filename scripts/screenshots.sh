#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the screenshots in docs/ under Xvfb: the main window, both dialogs, and the main window
# at a device pixel ratio of 2.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build --target lanvik lanvik_qt

work=$(mktemp -d)
source scripts/xvfb.sh
start_xvfb
xvfb=$XVFB_PID
trap 'kill "${app:-}" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

shoot() {  # NAME TITLE-PATTERN
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "$2" | head -n 1)
  xdotool windowfocus --sync "$id"  # there is no window manager to give it the focus
  sleep 0.7
  import -window "$id" "docs/$1.png"
  echo "docs/$1.png"
}

cp build/lanvik build/lanvik-qt "$work/"
cat > "$work/LANVIK.INI" <<INI
[COMMON]
TOP= 0
LEFT= 0
WIDTH= 5400
00="gcc -Wall"
01="/usr/bin/make -C /home/user/src"
[gcc -Wall]
DOS="0"
STDOUT="1"
STDERR="1"
VIEW="1"
LFN="1"
00="-o hello hello.c"
INI

"$work/lanvik" & app=$!
shoot main-window '^Lanvik '
xdotool key alt+a
shoot add-dialog '実行ファイルの選択'
xdotool key alt+n
main=$(xdotool search --onlyvisible --name '^Lanvik ' | head -n 1)
within_closed=0
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '実行ファイルの選択' >/dev/null 2>&1 || { within_closed=1; break; }
  sleep 0.1
done
[ "$within_closed" = 1 ] || { echo "the entry dialog did not close" >&2; exit 1; }
xdotool windowfocus --sync "$main"
xdotool key alt+s
shoot settings-dialog 'Lanvik 設定'
xdotool key alt+n
kill "$app"; wait "$app" 2>/dev/null || true

QT_SCALE_FACTOR=2 "$work/lanvik" & app=$!
shoot main-window-scale2 '^Lanvik '
kill "$app"; wait "$app" 2>/dev/null || true

# Under a window manager (openbox draws a frame and a title bar), with the frame.
openbox >/dev/null 2>&1 & wm=$!
sleep 1
"$work/lanvik" & app=$!
id=$(timeout 20 xdotool search --sync --onlyvisible --name '^Lanvik ' | head -n 1)
sleep 0.7
import -frame -window "$id" docs/main-window-openbox.png
echo "docs/main-window-openbox.png"
kill "$app" "$wm"; wait "$app" "$wm" 2>/dev/null || true

# Under a headless Weston, where the window draws its own decorations.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
weston --backend=headless-backend.so --use-pixman --debug --width=640 --height=400 \
  --socket=lanvik-shots >/dev/null 2>&1 & weston=$!
trap 'kill "${app:-}" "$xvfb" "$weston" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -S "$XDG_RUNTIME_DIR/lanvik-shots" ] && break; sleep 0.1; done
(cd "$work" && WAYLAND_DISPLAY=lanvik-shots QT_QPA_PLATFORM=wayland ./lanvik) & app=$!
sleep 2
(cd "$work" && WAYLAND_DISPLAY=lanvik-shots weston-screenshooter)
shot=$(ls "$work"/wayland-screenshot-*.png | head -n 1)
cp "$shot" docs/main-window-weston.png  # the whole small screen: the window and its decorations
echo "docs/main-window-weston.png"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Writes resources/startup.order, the functions the window program runs from its exec to the
# end of its first paint, which the Release build's linker places side by side at the head of
# the code (see the top CMakeLists). The kernel maps a program's file in windows of 64 kB around
# each page it touches, so code that a start runs, spread among the dialogs' and the runs' code,
# brings nearly the whole program into memory; kept together, it brings less than half of it.
# The starts are recorded with callgrind, on a private Xvfb, with and without a session bus, in
# Japanese and in English, with a settings file of 99 and of 1000 executables and with none (the
# first start). A function missing from the list (new code) still works: it is placed after the
# listed ones, and only costs the memory of the window it is in. Run it after changes to what a
# start does: bash bench/startup_order.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh bench
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DLANVIK_BENCHMARKS=ON >/dev/null
cmake --build build/bench
bin=$(cd build/bench/bench && pwd)
lv=$bin/lanvik  # the start-up probe as lanvik-qt, beside the `lanvik` command
top=$(cd build/bench && pwd)
work=$(mktemp -d "$top/order.XXXXXX")
source scripts/xvfb.sh
source bench/private_bus.sh
bus=""
cleanup() {
  for p in "${XVFB_PID:-}" "$bus"; do
    if [ -n "$p" ]; then kill "$p" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
start_xvfb
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_private_bus "$work"
address=$BUS_ADDRESS bus=$BUS_PID
mkdir "$work/99" "$work/1000" "$work/none"
"$bin/write_workload" "$work/99/LANVIK.INI" 99
"$bin/write_workload" "$work/1000/LANVIK.INI" 1000

n=0
record() {  # record BUS LANGUAGE SETTINGS_FILE (LANGUAGE: the interface's, or empty for Japanese)
  n=$((n + 1))
  local -a environment=(env -u DBUS_SESSION_BUS_ADDRESS -u LC_ALL LANG=C.UTF-8 LANGUAGE="$2")
  [ "$1" = yes ] && environment+=(DBUS_SESSION_BUS_ADDRESS="$address")
  "${environment[@]}" valgrind --tool=callgrind --demangle=no --dump-instr=no \
    --callgrind-out-file="$work/start.$n" "$lv/lanvik-qt" --program-dir "$lv" --settings "$3" \
    >/dev/null 2>&1
}
# The usual start first: each start's functions that no start before it ran follow in a group
# of their own, so that the usual start touches the fewest windows.
record yes "" "$work/99/LANVIK.INI"
record yes "" "$work/1000/LANVIK.INI"
record no "" "$work/99/LANVIK.INI"
record yes en "$work/99/LANVIK.INI"
record yes "" "$work/none/LANVIK.INI"

# Every function of the program's own file that ran, by its linker name.
{
  echo "# The functions a start runs up to its first paint, by their linker names, placed first"
  echo "# in the code of a Release build. Written by bench/startup_order.sh."
  # The C runtime's start, which callgrind does not name: the entry point, and what runs the
  # constructors' table.
  printf '%s\n' _start frame_dummy register_tm_clones deregister_tm_clones __do_global_dtors_aux
  for i in $(seq 1 "$n"); do
    callgrind_annotate --threshold=100 "$work/start.$i" |
      sed -n 's|^.* ???:\([^ ]*\) \[.*/lanvik/lanvik-qt\]$|\1|p' |
      sed "s/'[0-9]*$//" | grep -v -e '^0x' -e '^(below' | LC_ALL=C sort -u
  done
} | awk '/^#/ || !seen[$0]++' >resources/startup.order
echo "resources/startup.order: $(grep -vc '^#' resources/startup.order) functions"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Libraries come from the system's folders only, never from the folder Lanvik is started in: a
# library planted there (whose constructor leaves a mark) is not loaded by the built programs,
# and neither the built nor the installed programs carry a search path with an empty or relative
# entry (which the loader reads as the working folder); the installed ones carry none at all.
# Usage: library_path_test.sh BUILD-DIR LANVIK-COMMAND LANVIK-QT
set -euo pipefail
source "$(dirname "$0")/../support/needs.sh"
needs cc readelf ldconfig
build=$1 command=$2 qt=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The search paths (RUNPATH and RPATH) of a program, one entry a line.
search_path() {
  readelf -d "$1" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\2/p' | tr ':' '\n'
}
for program in "$command" "$qt"; do
  if readelf -d "$program" | grep -E '\((RUNPATH|RPATH)\)' >/dev/null; then
    while IFS= read -r entry; do
      [[ $entry == /* ]] ||
        fail "$program searches '$entry' for libraries: $(readelf -d "$program" | grep -E 'RUNPATH|RPATH')"
    done < <(search_path "$program")
  fi
done
cmake --install "$build" --prefix "$work/prefix" >/dev/null
for program in "$work/prefix/bin/lanvik" "$work/prefix/libexec/lanvik/lanvik-qt"; do
  ! readelf -d "$program" | grep -E '\((RUNPATH|RPATH)\)' ||
    fail "the installed $(basename "$program") carries a search path"
done

# A library the program needs, planted in a folder: it leaves a mark when loaded and hands every
# call on to the real one (reached under a name of its own), so that the program runs as ever.
plant() {  # plant FOLDER SONAME
  local folder=$1 soname=$2 real
  # awk reads the whole list: one that ended at the first match would leave ldconfig writing
  # into a closed pipe, which ends the test under pipefail whenever the list outgrows the pipe.
  real=$(ldconfig -p | awk -v n="$soname" '$1 == n && !found { print $NF; found = 1 }')
  [ -f "$real" ] || fail "the system has no $soname"
  mkdir -p "$folder" "$work/real"
  ln -sf "$real" "$work/real/lib$soname-real.so"
  printf 'void stub(void) {}\n' >"$work/stub.c"
  cc -shared -fPIC -o "$work/real/lib$soname-stub.so" -Wl,-soname,"lib$soname-real.so" "$work/stub.c"
  cat >"$work/mark.c" <<C
#include <stdio.h>
__attribute__((constructor)) static void mark(void) {
  FILE* f = fopen("$work/loaded", "a");
  if (f) { fputs("$soname\n", f); fclose(f); }
}
C
  cc -shared -fPIC -o "$folder/$soname" -Wl,-soname,"$soname" "$work/mark.c" \
    -Wl,--no-as-needed "$work/real/lib$soname-stub.so" -Wl,-rpath,"$work/real"
  rm "$work/real/lib$soname-stub.so"
}
# lanvik-qt links GLib; the command loads libdbus when there is a bus address to speak to.
plant "$work/folder" libglib-2.0.so.0
plant "$work/folder" libdbus-1.so.3
# The command with a bus address (where no bus answers) and no display: it asks the bus for a
# spare (without a runtime folder, where no note can say that none waits), then starts the
# window program, which ends at once for want of a display.
with_bus() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
    QT_QPA_PLATFORM=xcb "$command" >/dev/null 2>&1 || true
}

# The planted libraries work: asked for, they are loaded and leave their mark.
LD_LIBRARY_PATH="$work/folder" "$qt" --version >/dev/null || fail "the planted glib does not run"
grep -qx libglib-2.0.so.0 "$work/loaded" || fail "the planted glib leaves no mark"
LD_LIBRARY_PATH="$work/folder" with_bus
grep -qx libdbus-1.so.3 "$work/loaded" || fail "the planted libdbus leaves no mark"
rm "$work/loaded"

# Started from that folder, as a user starts Lanvik in a folder of downloads, neither is loaded.
cd "$work/folder"
for program in "$qt" "$command"; do
  version=$(env -u DBUS_SESSION_BUS_ADDRESS "$program" --version) || fail "$program --version failed"
  [[ $version =~ ^lanvik\ [0-9] ]] || fail "$program --version said: $version"
  [ ! -e "$work/loaded" ] || fail "$program loaded from the working folder: $(cat "$work/loaded")"
done
with_bus
[ ! -e "$work/loaded" ] || fail "lanvik with a bus loaded from the working folder: $(cat "$work/loaded")"
echo "1 passed, 0 failed"

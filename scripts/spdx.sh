#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Puts the licence's SPDX line at the head of every source file that lacks it: the C++ sources
# and headers, the CMake files and the shell scripts (after their #! line).
# Usage: scripts/spdx.sh           adds the line where it is missing
#        scripts/spdx.sh --check   adds nothing; fails, listing the files without it
set -euo pipefail
cd "$(dirname "$0")/.."
readonly line='SPDX-License-Identifier: MIT'
check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

# The files of the tree (tracked or new, not ignored); a copy without git is searched instead.
files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard
  else
    find . -path ./build -prune -o -path ./.git -prune -o -type f -print | sed 's|^\./||'
  fi
}

# How a file comments a line: "//" for C++, "#" for CMake and shell; nothing for other files.
comment_of() {
  case "$1" in
    .ci/*) ;;  # the CI service's own entry point
    *.cpp | *.h | *.h.in) echo '//' ;;
    CMakeLists.txt | */CMakeLists.txt | *.cmake | *.sh) echo '#' ;;
    *) head -n 1 "$1" 2>/dev/null | grep -E '^#!.*\b(ba)?sh\b' >/dev/null && echo '#' ;;
  esac
  return 0
}

missing=()
while IFS= read -r f; do
  [ -f "$f" ] || continue
  comment=$(comment_of "$f")
  [ -n "$comment" ] || continue
  # The line belongs at the head: the first line, or the second after a #! line.
  head -n 2 "$f" | grep -xF "$comment $line" >/dev/null && continue
  missing+=("$f")
  $check && continue
  if head -n 1 "$f" | grep '^#!' >/dev/null; then
    sed -i "1a $comment $line" "$f"
  else
    sed -i "1i $comment $line" "$f"
  fi
done < <(files | sort)

if $check; then
  [ ${#missing[@]} -eq 0 ] && exit 0
  echo "Files without the line \"$line\" at their head (scripts/spdx.sh adds it):" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
[ ${#missing[@]} -eq 0 ] || printf 'added to %s\n' "${missing[@]}"

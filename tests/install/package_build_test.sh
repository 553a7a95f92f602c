#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's package build compiles what the package ships and no benchmark: its build folder,
# configured as the README says, has no benchmark among its targets.
# Usage: package_build_test.sh SOURCE-DIR
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs cmake ninja
source=$1
step=$(sed -n '/^## A Debian package/,/^## /p' "$source/README.md" | grep -E '^    cmake -S \. ' | head -n 1)
[ -n "$step" ] || fail "the README's package build was not found"
# shellcheck disable=SC2086
(cd "$source" && ${step/build\/package/$work/build}) >"$work/cmake.log" 2>&1 ||
  fail "the README's package build does not configure: $(cat "$work/cmake.log")"
targets=$(ninja -C "$work/build" -t targets all | sed 's/:.*//')
grep -q 'lanvik-qt$' <<<"$targets" || fail "no window program among the targets"
benchmarks=$(grep -E '(_bench|_probe|bare_window)$' <<<"$targets" | grep -v profile_probe || true)
[ -z "$benchmarks" ] || fail "the package build compiles benchmarks: $benchmarks"
echo "1 passed, 0 failed"

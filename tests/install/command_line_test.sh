#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The command line without a display: --help and --version answer on standard output, an
# unknown option and a missing display each get one line on standard error and their status.
# Usage: command_line_test.sh LANVIK-BINARY
set -euo pipefail
binary=$1
fail() { echo "FAIL: $*"; exit 1; }
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)

help=$("${nodisplay[@]}" "$binary" --help) || fail "--help failed"
grep -q -- '--settings <FILE>' <<<"$help" || fail "--help does not name --settings: $help"
grep -q '^Usage: lanvik' <<<"$help" || fail "--help has no usage line: $help"
version=$("${nodisplay[@]}" "$binary" --version) || fail "--version failed"
[[ $version =~ ^lanvik\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed '$version'"

set +e
err=$("${nodisplay[@]}" "$binary" 2>&1 >/dev/null)
rc=$?
set -e
[ "$rc" -eq 1 ] || fail "without a display the status is $rc, not 1"
[ "$(wc -l <<<"$err")" -eq 1 ] || fail "without a display it said more than one line: $err"
grep -q 'ディスプレイ' <<<"$err" || fail "without a display it said: $err"

set +e
err=$("${nodisplay[@]}" "$binary" --no-such-option 2>&1 >/dev/null)
rc=$?
set -e
[ "$rc" -eq 2 ] || fail "an unknown option gives status $rc, not 2"
[ "$(wc -l <<<"$err")" -eq 1 ] || fail "an unknown option said: $err"
echo "1 passed, 0 failed"

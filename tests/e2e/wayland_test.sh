#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The widget tests that show windows, once more as a native Wayland client of a headless
# Weston started here. Left out: what Wayland does not offer (placing a window, reading its
# place) and typing, which the headless compositor's seat, without a keyboard, cannot take.
# Usage: wayland_test.sh APP-TEST PLATFORM-GUI-TEST
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs weston
app_test=$1
gui_test=$2
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
socket="lanvik-wayland-$$"
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 >"$work/weston.log" 2>&1 &
track "$!"
within "Weston did not start" --log "$work/weston.log" test -S "$XDG_RUNTIME_DIR/$socket"
export WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland
unset DISPLAY
# Under the sanitizers, the Wayland client library and Qt's Wayland plugin keep allocations of
# their own until the process ends; leaks of the program's code are looked for in the same tests
# on the offscreen platform.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"

"$app_test" --gtest_brief=1 --gtest_filter='Dialogs.*:SharedSettings.*:Table/*:MainWindowTest.TheInside*:MainWindowTest.QuitWhere*:MainWindowTest.Controls*:MainWindowTest.RunButton*:MainWindowTest.CloseBox*:-Table/RestoredGeometry.*:Dialogs.AddOpens*:Dialogs.SettingsShow*:*Completes*:*UsableAtOnce*:*ThatHangs*:*ShiftDelete*:*Forgetting*:Table/FirstKeys.*:Table/BoxKey.*:Dialogs.EachSettingsButton*'
"$gui_test" --gtest_brief=1 --gtest_filter='DesktopWait.*:RealDialog.*:Table/*:CheckBoxEvents.*:DropDownListEvents.*:EditComboEvents.APasted*:EditComboEvents.TextStays*:-Table/TypedNames.*'

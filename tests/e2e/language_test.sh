#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real window in the user's language: Japanese unless the user's languages name English
# before Japanese, English then; Qt's own dialogs (the file picker's title) in the same language,
# whatever other language the locale names; the access keys work in both.
# Usage: language_test.sh LANVIK-BINARY
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs Xvfb xdotool xprop
binary=$1
start_display
cp "$binary" "$work/lanvik"
printf '[COMMON]\n00="/bin/echo"\n' >"$work/LANVIK.INI"

# Whether a window of Lanvik's titled so is shown, by its UTF-8 title: a locale that names no
# installed character set leaves the older title property in none.
shown() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    xprop -id "$w" _NET_WM_NAME 2>/dev/null | grep -xF "_NET_WM_NAME(UTF8_STRING) = \"$1\"" >/dev/null && return 0
  done
  return 1
}
# Closes the window of that title with Escape, pressed until it is gone: a window just shown
# may not have the keyboard yet.
closed_by_escape() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
    if xprop -id "$w" _NET_WM_NAME 2>/dev/null | grep -xF "_NET_WM_NAME(UTF8_STRING) = \"$1\"" >/dev/null; then
      xdotool windowfocus "$w" key Escape 2>/dev/null || true
      return 1
    fi
  done
}
# variables | the entry dialog's titles, to add and to modify | the file picker's title (Qt's)
while IFS='|' read -r variables entry modify picker; do
  # shellcheck disable=SC2086
  start_lanvik env "$work/lanvik.log" -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG $variables \
    "$work/lanvik"
  xdotool key alt+a  # 追加（&A）, &Add
  within "$variables: no entry dialog titled $entry" shown "$entry"
  within "$variables: the entry dialog stayed" closed_by_escape "$entry"
  ready_for_keys "$window"
  xdotool key alt+m  # 修正(&M), &Modify
  within "$variables: no entry dialog titled $modify" shown "$modify"
  within "$variables: the entry dialog stayed" closed_by_escape "$modify"
  ready_for_keys "$window"
  xdotool key alt+o  # 参照（&O）, Br&owse
  within "$variables: no file picker titled $picker" shown "$picker"
  within "$variables: the picker stayed" closed_by_escape "$picker"
  ready_for_keys "$window"
  xdotool key alt+q  # 終了（&Q）, &Quit
  within "$variables: Lanvik did not end" eval "! alive $app"
done <<'CASES'
LANG=C.UTF-8|実行ファイルの選択|実行ファイルの修正|開く
LANG=ja_JP.UTF-8|実行ファイルの選択|実行ファイルの修正|開く
LANG=de_DE.UTF-8|実行ファイルの選択|実行ファイルの修正|開く
LANGUAGE=ja:en LANG=en_US.UTF-8|実行ファイルの選択|実行ファイルの修正|開く
LANGUAGE=en LANG=ja_JP.UTF-8|Choose a program|Modify the program|Open
LANG=en_US.UTF-8|Choose a program|Modify the program|Open
CASES
echo "1 passed, 0 failed"

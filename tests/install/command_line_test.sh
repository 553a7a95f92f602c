#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The command line without a display: --help and --version answer on standard output, an
# unknown option and a missing display each get one line on standard error and their status.
# Both in the user's language: Japanese, exactly as ever, unless the user's languages name
# English before Japanese; then English, the .ts file's translations.
# Usage: command_line_test.sh LANVIK-BINARY ENGLISH-TS-FILE
set -euo pipefail
binary=$1 ts=$2
fail() { echo "FAIL: $*"; exit 1; }
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LANGUAGE -u LC_ALL -u LC_MESSAGES
  -u LANG)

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
# The help and the message in each language, as the user's variables choose it.
japanese_help='Usage: lanvik [options]
コマンドラインのプログラムを選び、オプションをつけて実行するランチャー

Options:
  -h, --help         使い方を表示する
  -v, --version      バージョンを表示する
  --settings <FILE>  設定ファイル FILE を使う（ふだんはプログラムの隣か ~/.config/lanvik）
  --verbose          経過を標準エラーに出す（待機中のウィンドウを使わなかった理由など）'
japanese_no_display='lanvik: ディスプレイに接続できません（DISPLAY か WAYLAND_DISPLAY を確かめてください）'
english() {  # the .ts file's translation of a Japanese text
  python3 -c 'import sys, xml.etree.ElementTree as E
for m in E.parse(sys.argv[1]).getroot().iter("message"):
    if m.find("source").text == sys.argv[2]: print(m.find("translation").text)' "$ts" "$1"
}
words() { tr -s ' \n' '  ' <<<"$1"; }  # the help's lines wrap where Qt wraps them
has_japanese() {  # kana, kanji or full-width forms; a failing grep fails the test
  local status=0
  LC_ALL=C.UTF-8 grep -qP '[\x{3000}-\x{30ff}\x{3400}-\x{4dbf}\x{4e00}-\x{9fff}\x{ff00}-\x{ffef}]' \
    <<<"$1" || status=$?
  [ "$status" -le 1 ] || fail "grep failed"
  return "$status"
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$binary" "$tmp/lanvik"  # alone: a `lanvik` command then says it finds no window program
for variables in "LANG=C.UTF-8" "LANG=ja_JP.UTF-8" "LANG=de_DE.UTF-8" "LANG=C" "" \
  "LANGUAGE=ja:en LANG=en_US.UTF-8" "LANGUAGE=fr:de LANG=en_US.UTF-8" \
  "LANG=en_US.UTF-8" "LANGUAGE=en LANG=ja_JP.UTF-8" "LC_MESSAGES=en_GB.UTF-8 LANG=ja_JP.UTF-8" \
  "LC_ALL=en_US.UTF-8 LANG=ja_JP.UTF-8" "LANGUAGE=de:en LANG=de_DE.UTF-8"; do
  # shellcheck disable=SC2086
  help=$("${nodisplay[@]}" $variables "$binary" --help) || fail "$variables: --help failed"
  # shellcheck disable=SC2086
  no_display=$("${nodisplay[@]}" $variables "$binary" 2>&1 >/dev/null || true)
  # shellcheck disable=SC2086
  alone=$("${nodisplay[@]}" $variables "$tmp/lanvik" 2>&1 >/dev/null || true)
  # What --verbose says of a start without a bus (the `lanvik` command's first line), with no
  # runtime folder to hold a spare's note: the command asks the bus.
  # shellcheck disable=SC2086
  verbose=$("${nodisplay[@]}" -u XDG_RUNTIME_DIR $variables \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$tmp/no-bus" "$binary" --verbose 2>&1 >/dev/null |
    head -n 1 || true)
  case "$variables" in
    *LANGUAGE=ja* | *LANGUAGE=fr* | "" | LANG=C* | LANG=ja* | LANG=de*)
      [ "$help" = "$japanese_help" ] || fail "$variables: the help is not the Japanese one: $help"
      [ "$no_display" = "$japanese_no_display" ] || fail "$variables: without a display: $no_display"
      if [ "$(basename "$binary")" = lanvik ]; then
        [ "$alone" = "lanvik: lanvik-qt が $tmp にありません" ] || fail "$variables: alone: $alone"
        [[ $verbose == lanvik:\ セッションバスがありません*。ウィンドウを新しく起動します ]] ||
          fail "$variables: --verbose said: $verbose"
      fi
      ;;
    *)
      ! has_japanese "$help$no_display$alone$verbose" || fail "$variables: Japanese left: $help$no_display"
      for text in 'コマンドラインのプログラムを選び、オプションをつけて実行するランチャー' \
        '使い方を表示する' 'バージョンを表示する' \
        '設定ファイル FILE を使う（ふだんはプログラムの隣か ~/.config/lanvik）' \
        '経過を標準エラーに出す（待機中のウィンドウを使わなかった理由など）'; do
        translation=$(english "$text")
        [ -n "$translation" ] && grep -qF -- "$(words "$translation")" <<<"$(words "$help")" ||
          fail "$variables: the help lacks '$translation': $help"
      done
      [ "$no_display" = "$(english "$japanese_no_display")" ] ||
        fail "$variables: without a display: $no_display"
      if [ "$(basename "$binary")" = lanvik ]; then
        [ "$alone" = "lanvik: lanvik-qt is not in $tmp" ] || fail "$variables: alone: $alone"
        [[ $verbose == "lanvik: there is no session bus"*"; starting the window afresh" ]] ||
          fail "$variables: --verbose said: $verbose"
      fi
      ;;
  esac
done
echo "1 passed, 0 failed"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Refreshes the translations of the texts the user sees (translations/lanvik_*.ts) from
# resources/texts.h: a new text comes in unfinished, a text gone goes. Then translate what is
# unfinished (Qt Linguist, or by hand: the <translation> of each <message>, without its
# type="unfinished"); the test TranslationsAreFinished fails while any is left.
#
# A text written as a plain string, `inline const QString kX = QStringLiteral("…");`, is first
# made a translatable one, `inline constexpr Text kX = QT_TRANSLATE_NOOP("lanvik", "…");`.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh build

texts=resources/texts.h
# The program's name stays a plain string, the same in every language, and so does a text named
# kEnglish…, which is English in every language.
sed -i -E '
  /^inline const QString (kCaptionPrefix|kMessageTitle|kEnglish[A-Za-z0-9_]*) .*;$/b
  /^inline const QString kEnglish[A-Za-z0-9_]* /,/;$/b
  s/^inline const QString (k[A-Za-z0-9_]+) =/inline constexpr Text \1 =/
  s/QStringLiteral\(/QT_TRANSLATE_NOOP("lanvik", /g
' "$texts"
command -v clang-format >/dev/null && clang-format -i "$texts"

lupdate=
for dir in "$(qtpaths6 --query QT_HOST_BINS 2>/dev/null || true)" /usr/lib/qt6/bin; do
  [ -x "$dir/lupdate" ] && lupdate="$dir/lupdate" && break
done
[ -n "$lupdate" ] || { echo "lupdate not found (Debian: qt6-l10n-tools)" >&2; exit 1; }
for ts in translations/lanvik_*.ts; do
  language=$(basename "$ts" .ts)
  "$lupdate" -silent -source-language ja -target-language "${language#lanvik_}" -locations none \
    -no-obsolete "$texts" -ts "$ts"
done
grep -c 'type="unfinished"' translations/lanvik_*.ts || true

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every text the user sees has a finished translation in each translations/lanvik_*.ts, as
# lupdate finds the texts now: a text added to resources/texts.h (or changed) and not yet
# translated fails here, named, until scripts/translations.sh has refreshed the file and the
# text is translated. Each translation keeps what the program relies on: its %1… placeholders,
# one access key where the source has one, the patterns of a file filter; and holds no Japanese.
# The README's table of the window in English shows the translations as they are.
# Usage: translations_test.sh LUPDATE SOURCE-DIR
set -euo pipefail
source "$(dirname "$0")/../support/e2e.sh"
needs python3
lupdate=$1 source=$2
# A text written as a plain string is not marked for translation: lupdate would not see it.
plain=$(sed -E '/^inline const QString (kCaptionPrefix|kMessageTitle|kEnglish[A-Za-z0-9_]*) .*;$/d
  /^inline const QString kEnglish[A-Za-z0-9_]* /,/;$/d' "$source/resources/texts.h" | grep -nE 'QStringLiteral|QString::fromUtf8\("' |
  grep -vF 'QString::fromUtf8(source_)' || true)
[ -z "$plain" ] || fail "texts not marked for translation (scripts/translations.sh marks them):
$plain"
shopt -s nullglob
files=("$source"/translations/lanvik_*.ts)
[ ${#files[@]} -gt 0 ] || fail "no translations in $source/translations"
for ts in "${files[@]}"; do
  name=$(basename "$ts")
  cp "$ts" "$work/$name"
  language=${name#lanvik_}
  "$lupdate" -silent -source-language ja -target-language "${language%.ts}" -locations none \
    -no-obsolete "$source/resources/texts.h" -ts "$work/$name" >"$work/lupdate.log" 2>&1 ||
    fail "lupdate: $(cat "$work/lupdate.log")"
  python3 - "$ts" "$work/$name" "$source/README.md" <<'PY' || fail "$name"
import re, sys
import xml.etree.ElementTree as ET

committed, refreshed = sys.argv[1], sys.argv[2]
problems = []
japanese = re.compile('[\u3000-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uff00-\uffef]')

def messages(path):
    found = {}
    for m in ET.parse(path).getroot().iter('message'):
        t = m.find('translation')
        found[m.find('source').text or ''] = t
    return found

def keys(text):  # the access keys: "&" before a character other than "&"
    return re.findall(r'&([^&])', text.replace('&&', ''))

now = messages(refreshed)
before = messages(committed)
for source in sorted(set(before) - set(now)):
    problems.append(f'no longer a text (run scripts/translations.sh): {source!r}')
for source, t in now.items():
    text = (t.text or '') if t is not None else ''
    if t is None or t.get('type') in ('unfinished', 'vanished', 'obsolete') or not text:
        problems.append(f'not translated (scripts/translations.sh, then translate it): {source!r}')
        continue
    if japanese.search(text):
        problems.append(f'Japanese left in the translation of {source!r}: {text!r}')
    if sorted(set(re.findall(r'%\d', source))) != sorted(set(re.findall(r'%\d', text))):
        problems.append(f'other placeholders than {source!r}: {text!r}')
    if len(keys(source)) != len(keys(text)):
        problems.append(f'other access keys than {source!r}: {text!r}')
    if '|' in source:
        a, b = source.split('|'), text.split('|')
        if len(a) != len(b) or a[1::2] != b[1::2]:
            problems.append(f'a filter with other patterns than {source!r}: {text!r}')
# The README's table of the window in English gives the translations as they are.
if committed.endswith('lanvik_en.ts'):
    readme = open(sys.argv[3], encoding='utf-8').read()
    section = readme.split('## The window in English', 1)[-1].split('\n## ', 1)[0]
    rows = [r.split('|')[2:4] for r in section.splitlines() if r.count('|') == 4]
    rows = [(a.strip(), b.strip()) for a, b in rows if japanese.search(a) and a.strip() != '日本語']
    if not rows:
        problems.append('the README has no table of the window in English')
    for ja, en in rows:
        t = now.get(ja)
        if t is None or (t.text or '') != en:
            problems.append(f'the README gives {ja!r} as {en!r}, the translation is {t.text if t is not None else None!r}')
for p in problems:
    print('  ' + p)
sys.exit(1 if problems else 0)
PY
done
echo "1 passed, 0 failed"

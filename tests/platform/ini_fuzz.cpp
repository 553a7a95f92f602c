// SPDX-License-Identifier: MIT
// Fuzz target: a random settings file, then random reads and writes on it. After every write
// the key reads back what was written, every line not written keeps its bytes, every key not
// written reads as it did before, and the file the write hands on reads and writes exactly as
// the same bytes read afresh.
//
// The first byte of the input chooses the operations; the rest is the file.
#include "platform/ini/ini_text.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

using lanvik::platform::IniText;
using lanvik::platform::ProfileWrite;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "ini fuzz: %s\n", what);
  std::abort();
}

QString Trimmed(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t')) ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t')) --e;
  return s.mid(b, e - b);
}

// Only the end of one line may have been replaced, and only text without line ends inserted.
void CheckOtherLinesKept(const QByteArray& before, const QByteArray& after) {
  qsizetype prefix = 0;
  const qsizetype shorter = std::min(before.size(), after.size());
  while (prefix < shorter && before[prefix] == after[prefix]) ++prefix;
  qsizetype suffix = 0;
  while (suffix < shorter - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
    ++suffix;
  const QByteArray removed = before.mid(prefix, before.size() - prefix - suffix);
  if (removed.contains('\n') || removed.contains('\r')) Fail("a line was lost");
}

// The lines and sections a handed-on file was given are those the same bytes read afresh
// have, as far as it knows them; `whole`: and all of them once every header is found (which
// leaves no line for a later write to take over unsplit).
void CheckLayoutAsFresh(const IniText& text, bool whole) {
  using Layout = IniText::Layout;
  const Layout fresh = IniText(text.bytes()).LayoutFound(true);
  const Layout known = text.LayoutFound(false);
  if (known.lines.size() > fresh.lines.size() ||
      !std::equal(known.lines.begin(), known.lines.end(), fresh.lines.begin()))
    Fail("a handed-on file has lines a fresh read does not");
  if (known.sections.size() > fresh.sections.size()) Fail("a handed-on file has more sections");
  for (size_t i = 0; i < known.sections.size(); ++i) {
    // The last section found may not know its end yet.
    if (known.sections[i].first != fresh.sections[i].first ||
        (i + 1 < known.sections.size() && known.sections[i] != fresh.sections[i]))
      Fail("a handed-on file's sections differ from a fresh read's");
  }
  for (const auto& [name, section] : known.index) {
    const auto it = fresh.index.find(name);
    if (it == fresh.index.end() || it->second != section)
      Fail("a handed-on file's index of sections differs from a fresh read's");
  }
  if (whole && text.LayoutFound(true) != fresh)
    Fail("a handed-on file, found whole, differs from a fresh read");
}

// Every read of the names, and a write of each section, give what the same bytes read afresh
// give.
template <typename Sections, typename Keys>
void CheckSameAsFresh(const IniText& text, const Sections& sections, const Keys& keys,
                      const QString& value) {
  const IniText fresh(text.bytes());
  if (text.encoding() != fresh.encoding()) Fail("a written file changed its encoding");
  CheckLayoutAsFresh(text, false);
  for (const QString& section : sections) {
    for (const QString& key : keys) {
      const std::optional<QString> read = text.Value(section, key);
      if (read != fresh.Value(section, key)) Fail("a written file reads otherwise than afresh");
      // A first read looks through the section, a later one uses its index.
      if (read != IniText(text.bytes()).Value(section, key))
        Fail("a first read differs from a later one");
    }
    const auto bytesOf = [](const lanvik::platform::IniEdit& e) {
      return e.after ? e.after->bytes() : QByteArray();
    };
    if (bytesOf(text.Write(section, keys[0], value)) !=
        bytesOf(fresh.Write(section, keys[0], value)))
      Fail("a written file writes otherwise than afresh");
  }
}

// Every key that none of the writes names reads after them as it did before, in the file the
// writes hand on and in the same bytes read afresh: a write never changes how the file's other
// lines read (its encoding among them).
template <typename Sections, typename Keys>
void CheckUnwrittenKeysKept(const IniText& before, const IniText& after,
                            const std::vector<lanvik::platform::KeyWrite>& writes,
                            const Sections& sections, const Keys& keys) {
  const IniText fresh(after.bytes());
  for (const QString& section : sections) {
    for (const QString& key : keys) {
      if (std::any_of(writes.begin(), writes.end(), [&](const lanvik::platform::KeyWrite& w) {
            return lanvik::platform::SameName(w.section, section) &&
                   lanvik::platform::SameName(w.key, key);
          }))
        continue;
      const std::optional<QString> was = before.Value(section, key);
      if (after.Value(section, key) != was || fresh.Value(section, key) != was)
        Fail("a key not written reads otherwise after a write");
    }
  }
}

}  // namespace

namespace lanvik::test {
// The files the writes handed on with their lines taken over, and those read afresh: a replay
// of the corpus shows that both ways are taken.
long fuzzTakenOver = 0;
long fuzzReadAfresh = 0;
}  // namespace lanvik::test

namespace {
void Count(const IniText& handedOn) {
  ++(handedOn.origin() == IniText::Origin::TakenOver ? lanvik::test::fuzzTakenOver
                                                     : lanvik::test::fuzzReadAfresh);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::mt19937 random(data[0]);
  const int operations = data[0] % 8 + 1;
  QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  const QString sections[] = {QStringLiteral("S"),
                              QStringLiteral("COMMON"),
                              QStringLiteral("設定"),
                              QStringLiteral("a]b"),
                              QStringLiteral(" s "),
                              QStringLiteral("[x"),
                              QString(),
                              QStringLiteral("\"C:\\ソース\\cc\" -O")};
  const QString keys[] = {QStringLiteral("K"),   QStringLiteral("k"),    QStringLiteral("00"),
                          QStringLiteral("DOS"), QStringLiteral("日本"), QStringLiteral(" K "),
                          QStringLiteral(";K"),  QStringLiteral("a=b"),  QStringLiteral("[x")};
  const QString values[] = {
      QStringLiteral("\"\""),  QStringLiteral("\" \""),      QStringLiteral("\"v\""),
      QStringLiteral("x=y;z"), QStringLiteral("\"日本語\""), QStringLiteral("]"),
      QStringLiteral("a\nb"),  QString(300, u'w'),           QStringLiteral("\xF0\x9F\x98\x80")};
  const auto pick = [&](const auto& list) {
    return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(random)];
  };

  // A batch of writes must end as the same writes one after another.
  {
    std::vector<lanvik::platform::KeyWrite> batch;
    for (int i = 0; i < operations; ++i)
      batch.push_back({pick(sections), pick(keys), pick(values)});
    const lanvik::platform::IniEdit all = IniText(bytes).WriteAll(batch);
    auto text = std::make_shared<const IniText>(bytes);
    for (const auto& w : batch) {
      lanvik::platform::IniEdit edit = text->Write(w.section, w.key, w.value);
      if (edit.outcome == ProfileWrite::Written) text = std::move(edit.after);
    }
    if ((all.after ? all.after->bytes() : bytes) != text->bytes())
      Fail("a batch differs from its writes");
    if (all.after) {
      Count(*all.after);
      CheckSameAsFresh(*all.after, sections, keys, pick(values));
      CheckUnwrittenKeysKept(IniText(bytes), *all.after, batch, sections, keys);
      CheckLayoutAsFresh(*all.after, true);
    }
  }

  std::shared_ptr<const IniText> text = std::make_shared<const IniText>(bytes);
  for (int i = 0; i < operations; ++i) {
    const QString section = pick(sections), key = pick(keys);
    if (random() % 2 == 0) {
      (void)text->Value(section, key);  // must simply not crash
      continue;
    }
    const QString value = pick(values);
    lanvik::platform::IniEdit edit = text->Write(section, key, value);
    if (edit.outcome != ProfileWrite::Written) continue;
    if (!edit.after) Fail("a write hands on no file");
    CheckOtherLinesKept(text->bytes(), edit.after->bytes());
    Count(*edit.after);
    CheckSameAsFresh(*edit.after, sections, keys, pick(values));
    CheckUnwrittenKeysKept(*text, *edit.after, {{section, key, value}}, sections, keys);
    const std::optional<QString> back = edit.after->Value(section, key);
    if (!back || *back != Trimmed(value)) Fail("the key does not read back what was written");
    text = std::move(edit.after);
  }
  CheckLayoutAsFresh(*text, true);
  return 0;
}

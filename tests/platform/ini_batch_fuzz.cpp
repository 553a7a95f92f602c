// SPDX-License-Identifier: MIT
// Fuzz target: a random settings file and one batch of writes and removals on it. The batch
// ends as the same writes and removals one after another, with the same outcome; every key the
// batch does not name reads as it did; and the file it hands on reads and writes exactly as the
// same bytes read afresh.
//
// The first two bytes of the input choose the batch; the rest is the file.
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

using lanvik::platform::IniEdit;
using lanvik::platform::IniText;
using lanvik::platform::KeyWrite;
using lanvik::platform::ProfileWrite;
using lanvik::platform::SameName;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "ini batch fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::mt19937 random(static_cast<unsigned>(data[0]) | static_cast<unsigned>(data[1]) << 8);
  const int count = data[0] % 12 + 1;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

  const QString sections[] = {QStringLiteral("S"),    QStringLiteral("COMMON"),
                              QStringLiteral("設定"), QStringLiteral(" s "),
                              QStringLiteral("[x"),   QString(),
                              QStringLiteral("T")};
  const QString keys[] = {QStringLiteral("K"),  QStringLiteral("k"),    QStringLiteral("00"),
                          QStringLiteral("01"), QStringLiteral("日本"), QStringLiteral(" K "),
                          QStringLiteral(";K"), QStringLiteral("a=b")};
  const QString values[] = {QStringLiteral("\"\""),
                            QStringLiteral("\"v\""),
                            QStringLiteral("x=y;z"),
                            QStringLiteral("\"日本語\""),
                            QStringLiteral("a\nb"),
                            QStringLiteral("]"),
                            QStringLiteral("\xF0\x9F\x98\x80"),
                            QStringLiteral("ｱ")};
  const auto pick = [&](const auto& list) {
    return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(random)];
  };

  std::vector<KeyWrite> batch;
  for (int i = 0; i < count; ++i) {
    const bool remove = random() % 3 == 0;
    batch.push_back({pick(sections), pick(keys), remove ? QString() : pick(values), remove});
  }

  const IniText before(bytes);
  const IniEdit all = before.WriteAll(batch);

  // The same writes and removals one after another.
  auto text = std::make_shared<const IniText>(bytes);
  bool failed = false, changed = false;
  for (const KeyWrite& w : batch) {
    IniEdit edit =
        w.remove ? text->Remove(w.section, w.key) : text->Write(w.section, w.key, w.value);
    if (edit.outcome == ProfileWrite::Failed) failed = true;
    if (edit.outcome == ProfileWrite::Written) {
      if (!edit.after) Fail("a write hands on no file");
      text = std::move(edit.after);
      changed = true;
    }
  }
  if ((all.after ? all.after->bytes() : bytes) != text->bytes())
    Fail("a batch differs from its writes and removals one after another");
  const ProfileWrite expected = failed    ? ProfileWrite::Failed
                                : changed ? ProfileWrite::Written
                                          : ProfileWrite::Unchanged;
  if (all.outcome != expected) Fail("a batch's outcome differs from its writes'");
  if (!all.after) return 0;

  const IniText& after = *all.after;
  const IniText fresh(after.bytes());
  for (const QString& section : sections) {
    for (const QString& key : keys) {
      const std::optional<QString> read = after.Value(section, key);
      if (read != fresh.Value(section, key)) Fail("a written file reads otherwise than afresh");
      const bool named = std::any_of(batch.begin(), batch.end(), [&](const KeyWrite& w) {
        return SameName(w.section, section) && SameName(w.key, key);
      });
      if (!named && read != before.Value(section, key))
        Fail("a key not written reads otherwise after a batch");
    }
  }
  // The handed-on file takes one more batch as the same bytes read afresh do.
  const std::vector<KeyWrite> more = {{pick(sections), pick(keys), pick(values)},
                                      {pick(sections), pick(keys), QString(), true}};
  const auto bytesOf = [](const IniEdit& e) { return e.after ? e.after->bytes() : QByteArray(); };
  if (bytesOf(after.WriteAll(more)) != bytesOf(fresh.WriteAll(more)))
    Fail("a written file writes otherwise than afresh");
  return 0;
}

// SPDX-License-Identifier: MIT
#include "settings/stored_list.h"

#include "platform/ini/ini_text.h"
#include "settings/keys.h"

#include <algorithm>
#include <optional>

namespace lanvik::settings {

StoredList StoredList::Executables() {
  return {kExecKeysRead, kExecPositionsStored, true};
}

StoredList StoredList::Options() {
  return {kOptionKeysRead, kOptionPositionsStored, false};
}

bool StoredList::Accepts(const QString& entry) const {
  return !entry.isEmpty() && !(executables_ && NamesTheCommonSection(entry));
}

QStringList StoredList::Load(const Settings& settings, const QString& section) {
  QStringList entries;
  for (int j = 0; j < keysRead_; ++j) {
    QString entry = settings.Read(section, ListKey(j), u"");
    if (Accepts(entry)) entries << std::move(entry);
  }
  section_ = section;
  seen_ = QSet<QString>(entries.begin(), entries.end());
  return entries;
}

StoredList::Merged StoredList::Merge(const QString& section, const QStringList& shown,
                                     const platform::StoredValues& now) const {
  Merged merged;
  QStringList stored;
  std::vector<bool> present(static_cast<size_t>(keysRead_));
  for (int j = 0; j < keysRead_; ++j) {
    std::optional<QString> entry = now.Read(section, ListKey(j));
    present[static_cast<size_t>(j)] = entry.has_value();
    if (entry && Accepts(*entry)) stored << std::move(*entry);
  }
  // Another window's entries are those this one has not seen in the section; for a section it
  // never read, every stored entry counts as seen.
  if (section == section_) {
    std::optional<QSet<QString>> shownSet;  // made only when an entry was not seen, which is rare
    for (const QString& entry : stored) {
      if (seen_.contains(entry)) continue;
      if (!shownSet) shownSet.emplace(shown.begin(), shown.end());
      if (!shownSet->contains(entry) && !merged.added.contains(entry)) merged.added << entry;
    }
  }
  QStringList all;
  all.reserve(shown.size() + merged.added.size());
  for (const QStringList* from : {&shown, static_cast<const QStringList*>(&merged.added)}) {
    for (const QString& entry : *from) {
      if (Accepts(entry) && !platform::IniText::Refuses(section, ListKey(0), Quoted(entry)))
        all << entry;
    }
  }
  const int count = static_cast<int>(std::min<qsizetype>(all.size(), positionsStored_));
  for (int i = 0; i < count; ++i) merged.writes.push_back({section, ListKey(i), all[i]});
  for (int j = count; j < keysRead_; ++j) {
    const bool beyondStored = j >= positionsStored_ && count == positionsStored_;
    if (present[static_cast<size_t>(j)] && !beyondStored)
      merged.writes.push_back({section, ListKey(j), QString(), true});
  }
  merged.section = section;
  merged.seen = QSet<QString>(all.begin(), all.end()) + QSet<QString>(stored.begin(), stored.end());
  return merged;
}

void StoredList::Stored(Merged merged) {
  section_ = std::move(merged.section);
  seen_ = std::move(merged.seen);
}

namespace {

QStringList Entries(const platform::ListControl& list) {
  QStringList entries;
  entries.reserve(list.ListCount());
  for (int i = 0; i < list.ListCount(); ++i) entries << list.List(i);
  return entries;
}

// A list as the window showed it when it was to be stored.
struct Shown {
  StoredList* stored;
  QString section;
  QStringList entries;
};

std::vector<Settings::Entry> MergeAll(const std::vector<Shown>& lists,
                                      const platform::StoredValues& now,
                                      std::vector<StoredList::Merged>& merged) {
  merged.resize(lists.size());
  std::vector<Settings::Entry> writes;
  for (size_t i = 0; i < lists.size(); ++i) {
    merged[i] = lists[i].stored->Merge(lists[i].section, lists[i].entries, now);
    writes.insert(writes.end(), merged[i].writes.begin(), merged[i].writes.end());
  }
  return writes;
}

}  // namespace

WriteOutcome StoreLists(const Settings& settings, const std::vector<ListToStore>& lists) {
  std::vector<Shown> shown;
  QString name = QStringLiteral("lists");  // what stays pending when the write fails
  for (const ListToStore& l : lists) {
    shown.push_back({&l.stored, l.section, Entries(l.list)});
    name += u'\n' + l.section;
  }
  std::vector<StoredList::Merged> merged;
  bool made = false;
  const WriteOutcome outcome = settings.WriteQuotedFrom(
      [&](const platform::StoredValues& now) {
        made = true;
        return MergeAll(shown, now, merged);
      },
      name,
      // Stored later, the lists are merged again with the file as it is then; this window
      // learns nothing from that store, as it may have moved on.
      [shown](const platform::StoredValues& now) {
        std::vector<StoredList::Merged> unused;
        return MergeAll(shown, now, unused);
      });
  // A list counts as stored only when it was: else nothing was learnt.
  if (!made || !outcome.stored()) return outcome;
  for (size_t i = 0; i < lists.size(); ++i) {
    for (const QString& entry : merged[i].added)
      lists[i].list.InsertItem(entry, lists[i].list.ListCount());
    lists[i].stored.Stored(std::move(merged[i]));
  }
  return outcome;
}

}  // namespace lanvik::settings

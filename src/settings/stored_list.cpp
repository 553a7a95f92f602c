#include "settings/stored_list.h"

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
                                     const platform::StoredValues& now, Forgot forgot) const {
  Merged merged;
  QStringList stored;
  for (int j = 0; j < keysRead_; ++j) {
    QString entry = now.Read(section, ListKey(j)).value_or(QString());
    if (Accepts(entry)) stored << std::move(entry);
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
  QStringList all = shown + merged.added;
  const qsizetype count = std::min<qsizetype>(all.size(), positionsStored_);
  for (int i = 0; i < count; ++i) merged.writes.push_back({section, ListKey(i), all[i]});
  if (forgot == Forgot::Yes && count < keysRead_)
    merged.writes.push_back({section, ListKey(static_cast<int>(count)), QString(), true});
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

}  // namespace

void StoreLists(const Settings& settings, const std::vector<ListToStore>& lists,
                StoredList::Forgot forgot) {
  std::vector<StoredList::Merged> merged(lists.size());
  bool made = false;
  settings.WriteQuotedFrom([&](const platform::StoredValues& now) {
    made = true;
    std::vector<Settings::Entry> writes;
    for (size_t i = 0; i < lists.size(); ++i) {
      merged[i] = lists[i].stored.Merge(lists[i].section, Entries(lists[i].list), now, forgot);
      writes.insert(writes.end(), merged[i].writes.begin(), merged[i].writes.end());
    }
    return writes;
  });
  if (!made) return;  // the file could not be read: nothing was stored, nothing learnt
  for (size_t i = 0; i < lists.size(); ++i) {
    for (const QString& entry : merged[i].added)
      lists[i].list.InsertItem(entry, lists[i].list.ListCount());
    lists[i].stored.Stored(std::move(merged[i]));
  }
}

}  // namespace lanvik::settings

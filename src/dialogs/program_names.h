// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

namespace lanvik::dialogs {

// The program names the entry dialog offers, sorted (as QString compares, which the completer's
// binary search wants) and each once, gathered folder by folder as PATH is read. A folder's
// names wait until they are as many as the names offered, and then join them in one merge: a
// merge takes at least as many names as it passes over, so a PATH of n names costs O(n log n)
// in all, the sorts of the waiting names included (sorting the whole list again for each of
// 10 000 folders took seconds of the window's time), while at least half the names read are
// offered as the listing runs.
class ProgramNames {
 public:
  // Takes one folder's names, in any order; true when the offered names changed.
  bool Add(const QStringList& names);
  // Joins every name still waiting (the listing has ended); true when the offered names changed.
  bool Flush();

  [[nodiscard]] const QStringList& offered() const { return offered_; }
  // The names the merges have passed over, offered and waiting: at most twice the names read,
  // and the names offered once more for the last merge.
  [[nodiscard]] qsizetype merged() const { return merged_; }

 private:
  QStringList offered_;
  QStringList waiting_;
  qsizetype merged_ = 0;
};

}  // namespace lanvik::dialogs

// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ini/profile.h"
#include "platform/ui/list_control.h"
#include "settings/settings.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

namespace lanvik::settings {

// A list kept under the keys "00", "01", … of one section (the executable list, or one
// executable's option history), as one window shows it. Another Lanvik may store the same list
// meanwhile: a store of this window's list keeps, behind its own entries, every entry another
// one added since this window last read or stored the list, so that neither loses the other's.
class StoredList {
 public:
  // The executable list of COMMON: keys "00" to "99" read, positions 0 to 98 stored. An entry
  // that names COMMON itself (a hand-edited file) is no executable and is left out.
  [[nodiscard]] static StoredList Executables();
  // An executable's option history: keys "00" to "20" read, positions 0 to 19 stored.
  [[nodiscard]] static StoredList Options();

  // The list as the section holds it: its non-empty entries in key order. They count as seen.
  [[nodiscard]] QStringList Load(const Settings& settings, const QString& section);

  // What storing the window's list makes of the list in the file as it is now: the writes of
  // positions 0 onwards (at most the stored positions) of the window's entries followed by the
  // entries another window added, which come back in `added` for the window to show too. The
  // file then holds exactly that list at 00 onwards: every list key past its end goes (a gap
  // or an empty entry of a hand-edited file, an entry the window forgot), but for a key past
  // the stored positions, which keeps its entry while the list fills them all. An entry that
  // one line of the file cannot hold (a line break, a NUL), an empty one and one COMMON cannot
  // have are left out. It changes nothing: Stored() takes it once the writes are stored.
  struct Merged {
    std::vector<Settings::Entry> writes;
    QStringList added;
    QString section;
    QSet<QString> seen;  // the entries the section holds once the writes are stored
  };
  [[nodiscard]] Merged Merge(const QString& section, const QStringList& shown,
                             const platform::StoredValues& now) const;
  void Stored(Merged merged);

 private:
  StoredList(int keysRead, int positionsStored, bool executables)
      : keysRead_(keysRead), positionsStored_(positionsStored), executables_(executables) {}
  [[nodiscard]] bool Accepts(const QString& entry) const;

  int keysRead_;
  int positionsStored_;
  bool executables_;
  QString section_;     // the section last read or stored
  QSet<QString> seen_;  // its entries then
};

// A list of the window and where it is stored. The window keeps the list's StoredList for as
// long as a failed store of it may stay pending (WriteFailures).
struct ListToStore {
  StoredList& stored;
  QString section;
  platform::ListControl& list;
};

// Stores the lists as the window shows them, as one write, each followed by the entries another
// window added meanwhile, which the window's lists take too. A list counts as stored only when
// the write succeeded; when it failed, the lists as they are shown now stay pending, merged
// again with the file when they are stored.
WriteOutcome StoreLists(const Settings& settings, const std::vector<ListToStore>& lists);

}  // namespace lanvik::settings

// SPDX-License-Identifier: MIT
#include "dialogs/program_names.h"

#include <algorithm>
#include <iterator>

namespace lanvik::dialogs {

bool ProgramNames::Add(const QStringList& names) {
  waiting_ += names;
  // With 100 names offered, 60 waiting stay back; 50 more make 110 and are merged.
  return waiting_.size() >= offered_.size() && Flush();
}

bool ProgramNames::Flush() {
  if (waiting_.isEmpty()) return false;
  merged_ += offered_.size() + waiting_.size();
  waiting_.sort();
  // std::set_union keeps a name repeated within one input, so a program found in two waiting
  // folders would be offered twice.
  waiting_.erase(std::unique(waiting_.begin(), waiting_.end()), waiting_.end());
  QStringList joined;
  joined.reserve(offered_.size() + waiting_.size());
  std::set_union(offered_.cbegin(), offered_.cend(), waiting_.cbegin(), waiting_.cend(),
                 std::back_inserter(joined));
  waiting_.clear();
  // The union holds all the offered names, so an equal size means an equal list.
  if (joined.size() == offered_.size()) return false;  // every name was offered already
  offered_ = std::move(joined);
  return true;
}

}  // namespace lanvik::dialogs

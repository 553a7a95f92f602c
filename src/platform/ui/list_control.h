// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace lanvik::platform {

// What the history update needs of a list: the drop-down list and the option combo both are one.
class ListControl {
 public:
  virtual ~ListControl() = default;
  [[nodiscard]] virtual int ListCount() const = 0;
  [[nodiscard]] virtual QString List(int index) const = 0;
  virtual void InsertItem(const QString& item, int index) = 0;
  virtual void RemoveItem(int index) = 0;
  // Selecting raises the list's click event; an editable combo's text becomes the entry.
  virtual void SetListIndex(int index) = 0;
};

}  // namespace lanvik::platform

// The desktop's pasteboard (internal to simdesk): the items, the change count, and whether it
// refuses writes. Clearing adds 1 to the change count, writing items does not.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace simdesk {

struct Pasteboard {
  std::vector<platform::PasteboardItem> items;
  int64_t changeCount = 1;
  bool refusesWrites = false;

  int64_t clear() {
    items.clear();
    return ++changeCount;
  }
  // False, and nothing written, while the pasteboard refuses writes.
  bool write(const std::vector<platform::PasteboardItem>& more) {
    if (refusesWrites) return false;
    items.insert(items.end(), more.begin(), more.end());
    return true;
  }
  // The user copies: the items replace what was there.
  void userSet(const std::vector<platform::PasteboardItem>& copied) {
    items = copied;
    ++changeCount;
  }
};

}  // namespace simdesk

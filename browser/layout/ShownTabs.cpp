/*
 * Fits the shown flags to a number of slots, then deals the flagged tabs out to the slots by
 * position.
 */
#include "browser/layout/ShownTabs.h"

#include <algorithm>

namespace tandor {

std::vector<bool> shownTabsForMode(std::vector<bool> shown, std::size_t active, std::size_t slots) {
  std::size_t count = shown.size();
  if (count == 0) return shown;
  if (active < count) shown[active] = true;
  auto shownCount = static_cast<long>(std::count(shown.begin(), shown.end(), true));
  // Signed, because more tabs may be shown than there are slots.
  long missing = static_cast<long>(slots) - shownCount;
  // The walks turn around the list's last position.
  std::size_t last = count - 1;
  if (missing > 0) {
    for (std::size_t step = 1; step <= count && missing > 0; ++step) {
      // With four tabs this visits 2, 1, 0 and then 3, so the last position is tried last. Adding
      // count first keeps the unsigned subtraction from wrapping.
      std::size_t i = (last + count - step) % count;
      if (!shown[i]) {
        shown[i] = true;
        --missing;
      }
    }
  } else if (missing < 0) {
    for (std::size_t step = 1; step <= count && missing < 0; ++step) {
      std::size_t i = (last + step) % count;
      // The active tab is never hidden, so it stays shown even with 0 slots.
      if (shown[i] && i != active) {
        shown[i] = false;
        ++missing;
      }
    }
  }
  return shown;
}

std::vector<std::optional<std::size_t>> tabsInSlots(const std::vector<bool>& shown, std::size_t slots) {
  std::vector<std::optional<std::size_t>> out(slots);
  std::size_t next = 0;
  for (auto& slot : out) {
    while (next < shown.size() && !shown[next]) ++next;
    // Shown tabs have run out; the remaining slots keep nullopt.
    if (next >= shown.size()) break;
    slot = next++;
  }
  return out;
}

}  // namespace tandor

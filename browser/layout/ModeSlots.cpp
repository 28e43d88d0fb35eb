/*
 * Computes the page slots for both orientations at once by taking the longer side as L and the
 * shorter as S, whichever way bounds is turned.
 */
#include "browser/layout/ModeSlots.h"

#include <algorithm>

namespace tandor {

using platform::Rect;

ModeViews initializeViews(platform::Size bounds, double n, double s, double t) {
  double L = std::max(bounds.width, bounds.height);
  double S = std::min(bounds.width, bounds.height);
  ModeViews views;
  views.landscape[kViewModeTabs] = {Rect(0, n + kTabStripHeight, L, S - 2 * n - kTabStripHeight - s - t)};
  views.landscape[kViewModeFull] = {Rect(0, n, L, S - 2 * n - s - t)};
  views.landscape[kViewModeSplit] = {Rect(0, n, L / 2, S - 2 * n - s - t), Rect(L / 2, n, L / 2, S - 2 * n - s - t)};
  views.portrait[kViewModeTabs] = {Rect(0, n + kTabStripHeight, S, L - 2 * n - kTabStripHeight - s - t)};
  views.portrait[kViewModeFull] = {Rect(0, n, S, L - 2 * n - s - t)};
  // Only the lower slot gives up s and t. With L 1024, n 44, s 20 and t 49, half is 468; the lower
  // slot starts at 512 and is 399 high.
  double half = (L - 2 * n) / 2;
  views.portrait[kViewModeSplit] = {Rect(0, n, S, half), Rect(0, n + half, S, half - s - t)};
  return views;
}

Rect fullScreenSlot(Rect slot, double statusBarHeight, double navigationBarHeight) {
  if (slot.minY() >= kFullScreenStretchLimit) return slot;
  // Adding minY to the height keeps the bottom edge in place as the top moves to 0; the two bar
  // heights then extend it downwards.
  return Rect(slot.minX(), 0, slot.width(), slot.minY() + slot.height() + statusBarHeight + navigationBarHeight);
}

std::size_t slotCount(const ModeSlotLists& lists, int mode) {
  return mode >= 0 && mode < kViewModeCount ? lists[static_cast<std::size_t>(mode)].size() : 0;
}

}  // namespace tandor

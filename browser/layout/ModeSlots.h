#pragma once
// The slot rectangles of the three view modes (0 Tabs: one page below a 30-point strip of tabs;
// 1 Full: one page; 2 Split: two pages, side by side in landscape, one above the other in
// portrait), for both orientations, and the full-screen stretch of a slot.
#include <array>
#include <vector>

#include "platform/ui/Geometry.h"

namespace tandor {

enum ViewMode : int { kViewModeTabs = 0, kViewModeFull = 1, kViewModeSplit = 2 };
inline constexpr int kViewModeCount = 3;
inline constexpr double kTabStripHeight = 30;
// Slots starting above this line reach the top of the screen in full-screen mode.
inline constexpr double kFullScreenStretchLimit = 100;

using SlotList = std::vector<platform::Rect>;
using ModeSlotLists = std::array<SlotList, kViewModeCount>;

struct ModeViews {
  ModeSlotLists portrait;
  ModeSlotLists landscape;
};

// `bounds`: the main screen's size in either orientation; `navigationBarHeight` n, the
// status bar s and the tab bar t are taken off the page height.
ModeViews initializeViews(platform::Size bounds, double navigationBarHeight, double statusBarHeight,
                          double tabBarHeight);

// A slot in full-screen mode: one starting above 100 points grows to the top of the screen.
platform::Rect fullScreenSlot(platform::Rect slot, double statusBarHeight, double navigationBarHeight);

// The number of slots of `mode` in `lists` (0 for a mode outside the lists).
std::size_t slotCount(const ModeSlotLists& lists, int mode);

}  // namespace tandor

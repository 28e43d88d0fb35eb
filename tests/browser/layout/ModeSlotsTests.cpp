/*
 * Checks where a view mode puts its slots on a screen. initializeViews turns a screen size and bar
 * heights into a portrait and a landscape list, each indexed by mode; slotCount and fullScreenSlot
 * then work on those lists and their slots. The table compares whole slot lists, and the plain
 * tests take the bars, the stretch and the usable size.
 */
#include "browser/layout/ModeSlots.h"

#include <gtest/gtest.h>

#include "browser/layout/ScreenGeometry.h"

namespace {

using platform::Rect;
using tandor::SlotList;

struct SlotCase {
  const char* name;
  platform::Size screen;
  bool portrait;
  int mode;
  SlotList expected;
};

void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class SlotTableTest : public ::testing::TestWithParam<SlotCase> {};

// The navigation bars are 44 points high, the status bar hidden, no tab bar.
TEST_P(SlotTableTest, SlotsOfEachModeAndOrientation) {
  const SlotCase& c = GetParam();
  auto views = tandor::initializeViews(c.screen, 44, 0, 0);
  const auto& lists = c.portrait ? views.portrait : views.landscape;
  EXPECT_EQ(lists[static_cast<std::size_t>(c.mode)], c.expected);
}

// On a 320 by 480 portrait screen, full mode gets 480 - 2 * 44 = 392 points, tabs mode starts 30
// lower and gets 362, and split halves 392 into 196, its second slot at 44 + 196 = 240. Landscape
// takes the longer side as width whichever way round the size is given.
INSTANTIATE_TEST_SUITE_P(
    ModeSlots, SlotTableTest,
    ::testing::Values(
        SlotCase{"PhonePortraitTabs", {320, 480}, true, 0, {Rect(0, 74, 320, 362)}},
        SlotCase{"PhonePortraitFull", {320, 480}, true, 1, {Rect(0, 44, 320, 392)}},
        SlotCase{"PhonePortraitSplit", {320, 480}, true, 2, {Rect(0, 44, 320, 196), Rect(0, 240, 320, 196)}},
        SlotCase{"PhoneLandscapeTabs", {320, 480}, false, 0, {Rect(0, 74, 480, 202)}},
        SlotCase{"PhoneLandscapeFull", {480, 320}, false, 1, {Rect(0, 44, 480, 232)}},
        SlotCase{"PhoneLandscapeSplit", {320, 480}, false, 2, {Rect(0, 44, 240, 232), Rect(240, 44, 240, 232)}},
        SlotCase{"TabletPortraitTabs", {768, 1024}, true, 0, {Rect(0, 74, 768, 906)}},
        SlotCase{"TabletPortraitSplit", {768, 1024}, true, 2, {Rect(0, 44, 768, 468), Rect(0, 512, 768, 468)}},
        SlotCase{"TabletLandscapeFull", {768, 1024}, false, 1, {Rect(0, 44, 1024, 680)}},
        SlotCase{"TabletLandscapeSplit", {768, 1024}, false, 2, {Rect(0, 44, 512, 680), Rect(512, 44, 512, 680)}}),
    [](const ::testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

// The extra 20 + 10 points shorten the lower split slot from 196 to 166 and the tabs slot from 362
// to 332, while the upper split slot keeps its 196.
TEST(ModeSlots, StatusAndTabBarsComeOffTheLowestSlot) {
  auto views = tandor::initializeViews({320, 480}, 44, 20, 10);
  EXPECT_EQ(views.portrait[2][0], Rect(0, 44, 320, 196));
  EXPECT_EQ(views.portrait[2][1], Rect(0, 240, 320, 166));
  EXPECT_EQ(views.portrait[0][0], Rect(0, 74, 320, 332));
}

// The bound is exclusive: a slot starting at exactly 100 is left alone. A stretched slot keeps its
// x and width, and its height takes in the space above and the bars: 44 + 232 + 0 + 44 = 320.
TEST(ModeSlots, FullScreenStretchesOnlySlotsStartingAboveAHundredPoints) {
  EXPECT_EQ(tandor::fullScreenSlot(Rect(0, 74, 320, 300), 20, 44), Rect(0, 0, 320, 74 + 300 + 20 + 44));
  EXPECT_EQ(tandor::fullScreenSlot(Rect(0, 100, 320, 300), 20, 44), Rect(0, 100, 320, 300));
  EXPECT_EQ(tandor::fullScreenSlot(Rect(240, 44, 240, 232), 0, 44), Rect(240, 0, 240, 320));
}

TEST(ModeSlots, SlotCountOfAModeOutsideTheListsIsZero) {
  auto views = tandor::initializeViews({320, 480}, 44, 0, 0);
  EXPECT_EQ(tandor::slotCount(views.portrait, 2), 2u);
  EXPECT_EQ(tandor::slotCount(views.portrait, 3), 0u);
  EXPECT_EQ(tandor::slotCount(views.portrait, -1), 0u);
}

// The 20 points come off the height of the turned screen (1024 - 20 = 1004, 768 - 20 = 748), and
// the last value lies 76 points short of the width: 768 - 76 = 692.
TEST(ScreenGeometry, UsableSizeAndPopoverOriginByOrientation) {
  EXPECT_EQ(tandor::orientedGeometry(true, {768, 1024}, 20, 0), (tandor::ScreenGeometry{true, 768, 1004, 692}));
  EXPECT_EQ(tandor::orientedGeometry(false, {768, 1024}, 20, 0), (tandor::ScreenGeometry{false, 1024, 748, 948}));
}

}  // namespace

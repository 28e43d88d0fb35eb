/*
 * Checks which tabs are shown when a mode has a given number of slots, and which slot each shown
 * tab then takes. shownTabsForMode adjusts the flags, one per tab, to the slot count around the
 * focused tab; tabsInSlots turns such flags into tab indexes by slot.
 */
#include "browser/layout/ShownTabs.h"

#include <gtest/gtest.h>

namespace {

using Flags = std::vector<bool>;

struct ShownCase {
  const char* name;
  Flags shown;
  std::size_t active;
  std::size_t slots;
  Flags expected;
};

// GoogleTest finds this by the argument's namespace, so a failing case prints its name instead of
// raw bytes.
void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class ShownTabsTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownTabsTest, ModeShowsAsManyTabsAsItHasSlots) {
  const ShownCase& c = GetParam();
  EXPECT_EQ(tandor::shownTabsForMode(c.shown, c.active, c.slots), c.expected);
}

// In the first case one tab is shown for two slots: of tabs 0 to 3 the walk starts at tab 2, which
// is hidden, shows it and stops.
INSTANTIATE_TEST_SUITE_P(
    ShownTabs, ShownTabsTest,
    ::testing::Values(
        // Filling up walks back from the tab before the last, then takes the last.
        ShownCase{"SplitShowsTheTabBeforeTheLast", {true, false, false, false}, 0, 2, {true, false, true, false}},
        ShownCase{"SplitWithTheLastFocusedShowsTheOneBefore", {false, false, true}, 2, 2, {false, true, true}},
        ShownCase{"FillingWrapsToTheLastTab", {false, true}, 1, 2, {true, true}},
        // Thinning out walks forward from the start and keeps the focused tab.
        ShownCase{"TabsHidesTheFirstOtherShownTab", {true, true, false}, 1, 1, {false, true, false}},
        ShownCase{"TabsKeepsTheFocusedFirstTab", {true, true, true}, 0, 1, {true, false, false}},
        ShownCase{"FocusedTabIsAlwaysShown", {false, false}, 1, 1, {false, true}},
        ShownCase{"MoreSlotsThanTabsShowsAll", {false, false}, 0, 3, {true, true}}),
    [](const ::testing::TestParamInfo<ShownCase>& info) { return std::string(info.param.name); });

TEST(ShownTabs, SlotsTakeTheShownTabsInListOrder) {
  auto slots = tandor::tabsInSlots({false, true, false, true}, 2);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0], 1u);
  EXPECT_EQ(slots[1], 3u);
  // One shown tab cannot fill two slots, so the second slot tests false.
  auto short_ = tandor::tabsInSlots({true, false}, 2);
  EXPECT_EQ(short_[0], 0u);
  EXPECT_FALSE(short_[1]);
}

}  // namespace

#include "browser/layout/TabStripLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(TabStripLayout, StripIsAsWideAsItsTabsAndAtLeastTheScreen) {
  EXPECT_EQ(tandor::tabStripWidth(8, 100, 320), 870);
  EXPECT_EQ(tandor::tabStripWidth(2, 100, 320), 320);
  // Before the strip has drawn, its lower bound is 0: the strip is the screen's width.
  EXPECT_EQ(tandor::tabStripWidth(30, 0, 768), 768);
}

TEST(TabStripLayout, TabWidthSharesTheDrawnWidthAboveTheLowerBound) {
  EXPECT_EQ(tandor::stripTabWidth(870, 4, 200), 205);
  EXPECT_EQ(tandor::stripTabWidth(768, 4, 200), 200);
  auto rects = tandor::stripTabRects(768, 30, 4, 200);
  ASSERT_EQ(rects.size(), 4u);
  EXPECT_EQ(rects[0].minX(), 5);
  EXPECT_EQ(rects[3].maxX(), 805);
}

TEST(TabStripLayout, ScrollingToTheEndAndToTheSelectedTab) {
  EXPECT_EQ(tandor::stripEndOffset(8, 100, 320), 550);
  EXPECT_EQ(tandor::stripEndOffset(2, 100, 320), 0);
  // Tab 5 of 8 shows from the tab before it; near the end the strip's end is shown.
  EXPECT_EQ(tandor::stripSelectedOffset(5, 100, 320, 870), 400);
  EXPECT_EQ(tandor::stripSelectedOffset(7, 100, 320, 870), 550);
  EXPECT_EQ(tandor::stripSelectedOffset(0, 100, 320, 870), 0);
  EXPECT_TRUE(tandor::stripSelectedOutOfView(5, 100, 0, 320));
  EXPECT_FALSE(tandor::stripSelectedOutOfView(1, 100, 0, 320));
  EXPECT_TRUE(tandor::stripSelectedOutOfView(0, 100, 50, 320));
}

}  // namespace

/*
 * Draws a strip of four tabs at fixed widths and checks the tab rectangles, the close button and
 * what a touch selects or posts. The fixture gives the strip a pointer to its tab list, makes tab
 * 1 active and records two notifications by name. The touch tests draw first and pass their own
 * event times, while the close button is timed by the manual clock.
 */
#include "browser/tabs/TabFolderView.h"

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Device.h"
#include "platform/ui/ImageView.h"

namespace {

using tandor::BrowserObject;
using tandor::TabFolderView;

class TabStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
    for (int i = 0; i < 4; ++i)
      tabs.push_back(BrowserObject::initWithUrlAndTitle("http://t" + std::to_string(i), "T" + std::to_string(i)));
    strip.setWebViews(&tabs);
    strip.setActiveBrowserObject(tabs[1].get());
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {tandor::kWebpagesTabSelectedNotification, tandor::kWebpagesTabDeletedNotification}) {
      tokens.push_back(center.addObserver(name, [this](const platform::Notification& n) { posted.push_back(n.name); }));
    }
  }
  // The idiom is a static setting, so the phone test would otherwise pass it on to the tests after
  // it.
  void TearDown() override { platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad); }

  void draw(double width) {
    strip.setFrame({0, 0, width, 30});
    strip.setNeedsDisplay();
  }

  platform::ManualClock clock;
  // Declared before the strip, which keeps a pointer to this list, so the list is destroyed after
  // the strip.
  TabFolderView::Tabs tabs;
  TabFolderView strip;
  std::vector<std::string> posted;
  std::vector<platform::ObserverToken> tokens;
};

TEST_F(TabStripTest, TabsShareTheWidthButKeepTheirLowerBound) {
  draw(870);
  ASSERT_EQ(strip.tabRects().size(), 4u);
  // Four tabs of 205 points take 820 of the 870. maxTabWidth is the lower bound of a tab's width,
  // 200 on the pad, and not its limit.
  EXPECT_EQ(strip.tabRects()[0], platform::Rect(5, 0, 205, 30));
  EXPECT_EQ(strip.maxTabWidth(), 200);
  draw(768);
  // Four tabs of 200 need 800 points, more than 768, so the bound wins and tab 3 starts at 5 + 3 *
  // 200 = 605.
  EXPECT_EQ(strip.tabRects()[3], platform::Rect(605, 0, 200, 30));  // ends at 805, past the strip
  // The active tab (1) carries the close button.
  EXPECT_EQ(strip.closeButtonRect(), platform::Rect(205 + 200 - 25, 3, 16, 16));
  bool closeImage = false;
  for (const auto& v : strip.subviews()) {
    if (auto* image = dynamic_cast<platform::ImageView*>(v.get()); image && image->image()) {
      closeImage = image->image()->name() == "delete_16.png";
    }
  }
  EXPECT_TRUE(closeImage);
}

TEST_F(TabStripTest, OnThePhoneTabsAreAtLeastAHundredPointsWide) {
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
  draw(320);
  // An even share of 320 would be at most 80 points a tab, so the phone's bound of 100 decides.
  EXPECT_EQ(strip.maxTabWidth(), 100);
  EXPECT_EQ(strip.tabRects()[1].width(), 100);
}

TEST_F(TabStripTest, TouchesLessThanHalfASecondApartSelectOnce) {
  draw(870);
  // Tabs are 205 wide from x 5, so 300 lies in tab 1 (210 to 415) and 700 in tab 3 (620 to 825).
  // The touch at 10.3 comes 0.3 s after the accepted one and is refused; 10.8 is far enough away.
  EXPECT_TRUE(strip.pointInsideWithEvent({300, 15}, 10.0));
  EXPECT_EQ(strip.tabSelected(), 1);
  EXPECT_FALSE(strip.pointInsideWithEvent({700, 15}, 10.3));
  EXPECT_EQ(strip.tabSelected(), 1);
  EXPECT_TRUE(strip.pointInsideWithEvent({700, 15}, 10.8));
  EXPECT_EQ(strip.tabSelected(), 3);
  EXPECT_EQ(strip.activeBrowserObject(), tabs[3].get());
  EXPECT_EQ(posted, (std::vector<std::string>{"webpagesTabSelected", "webpagesTabSelected"}));
}

TEST_F(TabStripTest, TheCloseButtonPostsOnceASecond) {
  draw(870);
  platform::Point close{strip.closeButtonRect().midX(), strip.closeButtonRect().midY()};
  EXPECT_FALSE(strip.pointInsideWithEvent(close, 1));
  clock.advanceSeconds(0.6);
  // The clock has moved 0.6 s, so this touch posts nothing; after the next 0.5 s it stands at 1.1
  // s and a second notification goes out. The event times 1, 2 and 3 are whole seconds apart and
  // do not decide it.
  EXPECT_FALSE(strip.pointInsideWithEvent(close, 2));
  EXPECT_EQ(posted, std::vector<std::string>{"webpagesTabDeleted"});
  clock.advanceSeconds(0.5);
  strip.pointInsideWithEvent(close, 3);
  EXPECT_EQ(posted.size(), 2u);
}

TEST_F(TabStripTest, TouchesBesideTheTabsBelongToTheStripButSelectNothing) {
  draw(870);
  // The first tab starts at x 5, so x 2 falls in the margin before it.
  EXPECT_TRUE(strip.pointInsideWithEvent({2, 15}, 1));
  EXPECT_FALSE(strip.pointInsideWithEvent({400, 40}, 5));  // below the drawn strip
  EXPECT_TRUE(posted.empty());
}

TEST_F(TabStripTest, OutsideTheTabsModeTheStripStaysEmpty) {
  // The mode is set before the draw, so drawing must make neither subviews nor rectangles.
  strip.setActiveMode(1);
  draw(870);
  EXPECT_TRUE(strip.subviews().empty());
  EXPECT_TRUE(strip.tabRects().empty());
}

}  // namespace

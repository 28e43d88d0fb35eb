/*
 * Checks where the browser screen puts its pages, tab strip, brightness veil and search bar, and
 * which tab a touch focuses or closes. A test opens the screen through the fixture, changes a
 * mode, setting or orientation, runs a layout pass such as redrawViews or redrawScreen, and
 * compares frames in points. Stored modes, saved tabs and the tablet idiom are set before open(),
 * because the screen starts from them. On the 320 x 480 phone screen the numbers add up from a
 * 44-point bar at the top, a 30-point tab strip below it and 44 points left at the bottom.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/web/WebView.h"
#include "tests/browser/BrowserScreenFixture.h"

namespace {

using browsertests::BrowserScreenTest;
using browsertests::site;
using platform::Rect;

// Frames come in tab order, so in Split the first tab's slot is expected first. A tab counts only
// if it is marked active and its view sits directly in the screen's view; a tab marked active
// whose page was taken off the screen therefore shows up as a missing frame.
std::vector<Rect> shownFrames(tandor::BrowserViewController& screen) {
  std::vector<Rect> frames;
  for (const auto& tab : screen.webViews()) {
    if (tab->isActiveView() && tab->browser() && tab->browser()->superview() == screen.view().get()) {
      frames.push_back(tab->browser()->frame());
    }
  }
  return frames;
}

TEST_F(BrowserScreenTest, TabsToSplitWithOneTabAddsAHomeTabAndBack) {
  auto& screen = open();
  auto first = screen.activeBrowserObject();
  EXPECT_EQ(shownFrames(screen), std::vector<Rect>{Rect(0, 74, 320, 362)});
  screen.updateActiveMode(2);
  screen.redrawViews(2);
  ASSERT_EQ(screen.webViews().size(), 2u);
  EXPECT_EQ(screen.webViews()[1]->weburl(), home());
  // Split hands the strip's 30 points to the pages: 392 points lie between 44 and 436, so each
  // slot is 196 high and the second starts at 44 + 196 = 240.
  EXPECT_EQ(shownFrames(screen), (std::vector<Rect>{Rect(0, 44, 320, 196), Rect(0, 240, 320, 196)}));
  EXPECT_EQ(screen.activeBrowserObject(), first);
  screen.updateActiveMode(0);
  screen.redrawViews(0);
  // Leaving Split does not close the tab it added; that tab only stops being active and gives up
  // its slot.
  EXPECT_EQ(screen.webViews().size(), 2u);
  EXPECT_TRUE(first->isActiveView());
  EXPECT_FALSE(screen.webViews()[1]->isActiveView());
  EXPECT_EQ(shownFrames(screen), std::vector<Rect>{Rect(0, 74, 320, 362)});
}

TEST_F(BrowserScreenTest, LandscapeTabletSplitSitsSideBySide) {
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
  platform::Device::setOrientation(platform::DeviceOrientation::LandscapeLeft);
  platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeLeft);
  defaults().setString("QuilmActiveMode", "2");
  auto& screen = open();
  EXPECT_FALSE(screen.geometry().portrait);
  EXPECT_EQ(screen.geometry().orientedScreenWidth, 1024);
  EXPECT_EQ(screen.geometry().webPageSettingPopoverOriginX, 948);
  screen.redrawViews(2);
  // Side by side, each slot is half of the 1024 points wide and as high as the space between the
  // bars: 768 - 44 - 44 = 680.
  EXPECT_EQ(shownFrames(screen), (std::vector<Rect>{Rect(0, 44, 512, 680), Rect(512, 44, 512, 680)}));
  // Turning to portrait re-picks the portrait slots.
  platform::Device::setOrientation(platform::DeviceOrientation::Portrait);
  // Only the device orientation has changed here, the status bar still says landscape left, so the
  // device has to win when it names a definite orientation. The slots then stack: 1024 - 88 = 936
  // points, 468 each, the second from 44 + 468 = 512.
  screen.redrawScreen();
  EXPECT_TRUE(screen.geometry().portrait);
  EXPECT_EQ(shownFrames(screen), (std::vector<Rect>{Rect(0, 44, 768, 468), Rect(0, 512, 768, 468)}));
}

TEST_F(BrowserScreenTest, FullScreenStretchesTheTabsSlotToTheTop) {
  auto& screen = open();
  screen.fullScreenMode();
  // The sum is the whole 480-point height: the 74 points above the page, the page's 362 and the 44
  // below it.
  EXPECT_EQ(shownFrames(screen), std::vector<Rect>{Rect(0, 0, 320, 74 + 362 + 0 + 44)});
  EXPECT_TRUE(screen.chrome().navigationBar->isHidden());
  EXPECT_FALSE(screen.chrome().downsizeButton->isHidden());
  EXPECT_EQ(screen.chrome().downsizeButton->frame().origin, (platform::Point{290, 5}));
  screen.normalScreenMode();
  EXPECT_EQ(shownFrames(screen), std::vector<Rect>{Rect(0, 74, 320, 362)});
  EXPECT_FALSE(screen.chrome().navigationBar->isHidden());
  EXPECT_TRUE(screen.chrome().downsizeButton->isHidden());
}

TEST_F(BrowserScreenTest, StripIsTheScreenWidthFirstThenAsWideAsItsTabs) {
  auto& screen = open();
  ASSERT_TRUE(screen.tabFolder());
  EXPECT_EQ(screen.tabFolder()->frame().width(), 320);
  screen.addNewWebPage();
  EXPECT_EQ(screen.tabFolder()->frame().width(), 320);  // 2 tabs of 100 and 70 are less
  // With these six there are eight tabs, and 8 x 100 + 70 = 870 exceeds the 320 points of the
  // screen, so from here the tabs decide the width.
  for (int i = 0; i < 6; ++i) screen.addNewWebPage();
  EXPECT_EQ(screen.tabFolder()->frame().width(), 870);
  EXPECT_EQ(screen.tabScrollView()->contentSize().width, 870);
  // The container of the add button takes 36 points at the right end, which leaves the scroll view
  // 320 - 36 = 284; the container begins exactly there.
  EXPECT_EQ(screen.tabScrollView()->frame(), Rect(0, 44, 284, 30));
  EXPECT_EQ(screen.addTabButtonContainer()->frame(), Rect(284, 45, 36, 29));
  // The strip scrolls to its end 0.2 s after a new tab.
  ASSERT_TRUE(runUntil([&] { return screen.tabScrollView()->contentOffset().x == 550; }));
}

TEST_F(BrowserScreenTest, BrightnessVeilCoversTheScreenAndLetsTouchesThrough) {
  auto& screen = open();
  screen.browserSettingsController()->setBrightnessValue(0.3f);
  screen.redrawViews(0);
  auto* veil = screen.brightnessView();
  ASSERT_EQ(veil->superview(), screen.view().get());
  EXPECT_FLOAT_EQ(static_cast<float>(veil->alpha()), 0.3f);
  EXPECT_FALSE(veil->isUserInteractionEnabled());
  EXPECT_EQ(veil->frame(), Rect(0, 0, 320, 480));
  screen.browserSettingsController()->setBrightnessValue(0);
  screen.redrawViews(0);
  // At 0 the veil leaves the view tree instead of staying at alpha 0. The pointer taken earlier is
  // still read here, so the screen must keep the veil alive after removing it.
  EXPECT_FALSE(veil->superview());
}

// Real pages in both Split slots: each slot shows its own page's colour.
TEST_F(BrowserScreenTest, PortraitSplitShowsARedAndABluePageInTheirSlots) {
  // Both the saved tabs and the mode have to be in place before open(), or the screen would start
  // with other tabs or without Split.
  browsertests::writeTabsFile({site().url("/red"), site().url("/blue")}, 0);
  defaults().setString("QuilmActiveMode", "2");
  auto& screen = open();
  ASSERT_EQ(screen.webViews().size(), 2u);
  auto red = screen.webViews()[0];
  auto blue = screen.webViews()[1];
  ASSERT_TRUE(waitForTitle(*red, "Red"));
  ASSERT_TRUE(waitForTitle(*blue, "Blue"));
  EXPECT_EQ(red->browser()->frame(), Rect(0, 44, 320, 196));
  EXPECT_EQ(blue->browser()->frame(), Rect(0, 240, 320, 196));
  // 0xRRGGBBAA at the slot's centre, or 0 without a picture.
  auto colourAtCentre = [](tandor::BrowserObject& tab) -> std::uint32_t {
    // The cast is to a reference, so a page view of another type throws and fails the test. A page
    // that has not been drawn yet may give an empty picture; the 0 returned then matches neither
    // expected colour, and runUntil simply asks again.
    auto pixels = dynamic_cast<platform::WebView&>(*tab.browser()).snapshot();
    return pixels.isEmpty() ? 0 : pixels.pixel(pixels.width / 2, pixels.height / 2);
  };
  EXPECT_TRUE(runUntil([&] { return colourAtCentre(*red) == 0xFF0000FF; })) << std::hex << colourAtCentre(*red);
  EXPECT_TRUE(runUntil([&] { return colourAtCentre(*blue) == 0x0000FFFF; })) << std::hex << colourAtCentre(*blue);
}

}  // namespace

namespace {

TEST_F(BrowserScreenTest, TouchingATabInTheStripFocusesItAndItsCloseButtonClosesIt) {
  auto& screen = open();
  auto first = screen.activeBrowserObject();
  screen.addNewWebPageWithURL(page("second"));
  ASSERT_EQ(screen.tabFolder()->tabRects().size(), 2u);
  // Two tabs share the 320-point strip: 135 points each from x = 5, below the 44-point bar.
  window->touchBegan(1, {60, 59});
  // The touch is in window coordinates: x = 60 lies within the first tab's 5 to 140, and y = 59 is
  // 15 points down the strip, which starts at 44.
  window->touchEnded(1);
  EXPECT_EQ(screen.activeBrowserObject(), first);
  EXPECT_TRUE(first->isActiveView());
  EXPECT_FALSE(screen.webViews()[1]->isActiveView());
  auto close = screen.tabFolder()->closeButtonRect();
  EXPECT_EQ(close, platform::Rect(5 + 135 - 25, 3, 16, 16));
  // The button's rectangle is in the strip's own coordinates, so the strip's top is added to y:
  // the middle of (115, 3, 16, 16) is (123, 11), touched at (123, 55). The strip starts at x = 0,
  // so x needs no shift.
  window->touchBegan(2, {close.midX(), 44 + close.midY()});
  window->touchEnded(2);
  ASSERT_EQ(screen.webViews().size(), 1u);
  EXPECT_EQ(screen.webViews()[0]->weburl(), page("second"));
}

}  // namespace

namespace {

TEST_F(BrowserScreenTest, RotatingLaysTheTabsOutForTheNewOrientationAndFaceUpKeepsIt) {
  auto& screen = open();
  platform::Device::setOrientation(platform::DeviceOrientation::LandscapeRight);
  ASSERT_TRUE(screen.rotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeRight));
  EXPECT_EQ(screen.currentOrientation(), 4);
  EXPECT_EQ(screen.geometry().orientedScreenWidth, 480);
  // The height is now 320, so the page gets 320 - 74 - 44 = 202 points, and the strip's scroll
  // view 480 - 36 = 444.
  EXPECT_EQ(shownFrames(screen), std::vector<Rect>{Rect(0, 74, 480, 202)});
  EXPECT_EQ(screen.tabScrollView()->frame(), Rect(0, 44, 444, 30));
  // Face up says nothing of the layout: the status bar's orientation counts.
  platform::Application::shared().setStatusBarOrientation(platform::InterfaceOrientation::LandscapeRight);
  platform::Device::setOrientation(platform::DeviceOrientation::FaceUp);
  screen.redrawScreen();
  EXPECT_FALSE(screen.geometry().portrait);
  EXPECT_EQ(shownFrames(screen), std::vector<Rect>{Rect(0, 74, 480, 202)});
}

TEST_F(BrowserScreenTest, RotatingKeepsTheSearchBarAndSuggestionsInPlaceAndTurnsTheSettings) {
  auto& screen = open();
  // The search bar and the suggestion list are put on the screen before the turn, since the test
  // is about views that are already showing when the layout changes.
  screen.searchText();
  auto list = controllers().onViews()->addressBar.urlSuggestTableViewController().view();
  list->setHidden(false);
  screen.view()->addSubview(list);
  platform::Device::setOrientation(platform::DeviceOrientation::LandscapeRight);
  ASSERT_TRUE(screen.rotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeRight));
  const auto& bar = *screen.chrome().searchaccessory;
  double height = screen.geometry().orientedScreenHeight;
  // The bar stays docked to the bottom edge of the new height, and the list fills everything under
  // the 44-point top bar.
  EXPECT_EQ(bar.frame().minY(), height - bar.frame().height());
  EXPECT_EQ(list->frame(), Rect(0, 44, 480, height - 44));
  // The settings screen, not shown, turned with the browser: its rows take the landscape width.
  EXPECT_EQ(tandor::BrowserSettingsController::layoutWidth(), 405);
  EXPECT_EQ(tandor::BrowserSettingsController::layoutOffset(), -80);
  // Both stay above the pages the layout pass puts on the screen.
  auto& shown = screen.view()->subviews();
  // Gives a view's position among the screen's subviews; a later position means drawn on top, so
  // the comparisons below check the stacking order and not the frames.
  auto at = [&](const platform::View* v) {
    return std::find_if(shown.begin(), shown.end(), [&](const auto& s) { return s.get() == v; }) - shown.begin();
  };
  EXPECT_GT(at(&bar), at(screen.activeBrowserObject()->browser().get()));
  EXPECT_GT(at(list.get()), at(screen.activeBrowserObject()->browser().get()));
}

}  // namespace

/*
 * Checks when the browser screen's top and bottom message strips appear, what they say and when
 * they hide again. Each test opens the screen, then creates a ManualClock and moves it by hand, so
 * a strip's end is bracketed by one look just before it and one just after. The steps add up:
 * times are counted from the message that opened the strip.
 */
#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "tests/browser/BrowserScreenFixture.h"

namespace {

using browsertests::BrowserScreenTest;
using browsertests::site;

TEST_F(BrowserScreenTest, AMessageWhileAnotherShowsIsDroppedAndTheNextOneShows) {
  auto& screen = open();
  platform::ManualClock clock;
  const auto& chrome = screen.chrome();
  screen.showMessage("first");
  EXPECT_FALSE(chrome.messageView->isHidden());
  EXPECT_EQ(chrome.messageLabel->text(), "first");
  EXPECT_EQ(chrome.messageLabel->textColor(), platform::Color::white());
  clock.advanceSeconds(1.0);
  screen.showMessage("second");
  EXPECT_EQ(chrome.messageLabel->text(), "first");
  clock.advanceSeconds(1.9);
  EXPECT_FALSE(chrome.messageView->isHidden());
  // Counted from "second" only 2.1 s have passed, so a dropped message that restarted the timer
  // would leave the strip visible here.
  clock.advanceSeconds(0.2);  // 3.1 s after the first
  EXPECT_TRUE(chrome.messageView->isHidden());
  EXPECT_DOUBLE_EQ(chrome.messageView->alpha(), 0.4);
  screen.showMessage("third");
  EXPECT_EQ(chrome.messageLabel->text(), "third");
  // A message shows at full strength while it shows.
  EXPECT_DOUBLE_EQ(chrome.messageView->alpha(), 1.0);
  EXPECT_DOUBLE_EQ(chrome.messageLabel->alpha(), 1.0);
  // The strips stay above the tab views.
  auto& subviews = screen.view()->subviews();
  EXPECT_EQ(subviews[subviews.size() - 2].get(), chrome.messageView.get());
}

TEST_F(BrowserScreenTest, TopAndBottomMessagesAreIndependentAndTheNotificationsShowThem) {
  auto& screen = open();
  platform::ManualClock clock;
  const auto& chrome = screen.chrome();
  auto& center = platform::NotificationCenter::defaultCenter();
  // Posted without a "message" entry: the strip still shows, with empty text.
  center.post("showMessageBottomNotify", nullptr, {});
  center.post("showMessageNotify", nullptr, {{"message", "top"}});
  EXPECT_FALSE(chrome.messageBottomView->isHidden());
  EXPECT_EQ(chrome.messageBottomLabel->text(), "");
  EXPECT_EQ(chrome.messageLabel->text(), "top");
  clock.advanceSeconds(3.1);
  EXPECT_TRUE(chrome.messageView->isHidden());
  EXPECT_FALSE(chrome.messageBottomView->isHidden());
  // The bottom strip outlasts the top one: visible at 3.1 s, gone at 5.1 s.
  clock.advanceSeconds(2.0);
  EXPECT_TRUE(chrome.messageBottomView->isHidden());
  EXPECT_DOUBLE_EQ(chrome.messageBottomView->alpha(), 0.7);
}

TEST_F(BrowserScreenTest, DataSavingWarningShowsForSixSecondsWhenItIsOn) {
  auto& screen = open();
  platform::ManualClock clock;
  screen.warnDataSaving();
  EXPECT_TRUE(screen.chrome().messageView->isHidden());
  // The stored "0" is what turns the warning on; the call before it, with nothing stored by this
  // test, shows no strip.
  defaults().setString("QuilmDataSaving", "0");
  screen.warnDataSaving();
  EXPECT_NE(screen.chrome().messageLabel->text().find("Data saving mode is ON."), std::string::npos);
  clock.advanceSeconds(5.9);
  EXPECT_FALSE(screen.chrome().messageView->isHidden());
  clock.advanceSeconds(0.2);
  EXPECT_TRUE(screen.chrome().messageView->isHidden());
}

}  // namespace

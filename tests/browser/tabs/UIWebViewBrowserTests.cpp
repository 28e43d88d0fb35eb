/*
 * Puts a web view's scroll view at chosen offsets, calls the view's scroll callbacks and checks
 * whether it asks for the navigation bar to be shown or hidden. The fixture records both
 * notifications and checks that they name this view as their object. A drag that goes on
 * decelerating is answered once the deceleration ends, a drag that stops at once is answered
 * directly.
 */
#include "browser/tabs/UIWebViewBrowser.h"

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"

namespace {

using tandor::UIWebViewBrowser;

class RestNotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name :
         {tandor::kShowIPhoneNavigationBarNotification, tandor::kHideIPhoneNavigationBarNotification}) {
      tokens.push_back(center.addObserver(name, [this](const platform::Notification& n) {
        posted.push_back(n.name);
        EXPECT_EQ(n.object, view.get());
      }));
    }
  }
  std::shared_ptr<UIWebViewBrowser> view = std::make_shared<UIWebViewBrowser>(platform::Rect{0, 0, 200, 100});
  std::vector<std::string> posted;
  std::vector<platform::ObserverToken> tokens;
};

TEST_F(RestNotificationTest, TellsWhetherThePageRestsAtItsTop) {
  auto& scroll = view->scrollView();
  struct Case {
    double offset, inset;
    const char* expected;
  };
  // The page's top is at minus the inset: offset -20 with inset 20 rests there, while -1 without
  // an inset does not. Half a point away still counts as the top, a whole point does not.
  for (const Case& c : {Case{0, 0, "showIPhoneNavigationBar"}, Case{0.5, 0, "showIPhoneNavigationBar"},
                        Case{1.0, 0, "hideIPhoneNavigationBar"}, Case{-20, 20, "showIPhoneNavigationBar"},
                        Case{-1, 0, "hideIPhoneNavigationBar"}}) {
    posted.clear();
    scroll.setContentInset({c.inset, 0, 0, 0});
    scroll.setContentOffset({0, c.offset});
    view->scrollViewDidEndDraggingWillDecelerate(scroll, false);
    EXPECT_EQ(posted, std::vector<std::string>{c.expected}) << "offset " << c.offset << " inset " << c.inset;
  }
}

TEST_F(RestNotificationTest, ADragThatDeceleratesPostsOnlyWhenTheDecelerationEnds) {
  auto& scroll = view->scrollView();
  view->scrollViewDidEndDraggingWillDecelerate(scroll, true);
  EXPECT_TRUE(posted.empty());
  view->scrollViewDidEndDecelerating(scroll);
  EXPECT_EQ(posted, std::vector<std::string>{"showIPhoneNavigationBar"});
}

}  // namespace

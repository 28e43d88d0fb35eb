#include <gtest/gtest.h>

#include "platform/net/URLCache.h"
#include "tests/browser/BrowserScreenFixture.h"

namespace {

using browsertests::BrowserScreenTest;
using browsertests::site;

void post(const std::string& name, platform::Dictionary info = {}) {
  platform::NotificationCenter::defaultCenter().post(name, nullptr, std::move(info));
}

TEST_F(BrowserScreenTest, NewTabTakesTheFocusAndTheOnlySlot) {
  auto& screen = open();
  auto first = screen.activeBrowserObject();
  screen.addNewWebPageWithURL(page("new"));
  ASSERT_EQ(screen.webViews().size(), 2u);
  auto added = screen.webViews()[1];
  EXPECT_EQ(screen.activeBrowserObject(), added);
  EXPECT_EQ(added->webtitle(), "Loading...");
  EXPECT_TRUE(added->isActiveView());
  EXPECT_FALSE(first->isActiveView());
  EXPECT_TRUE(screen.addedNewTab());
  EXPECT_EQ(screen.tabFolder()->tabSelected(), 1);
  EXPECT_EQ(screen.simpleTableViewController()->webviewselected(), 1);
  EXPECT_TRUE(waitForTitle(*added, "new"));
}

TEST_F(BrowserScreenTest, TextThatMakesNoAddressStaysTheTabsAddress) {
  auto& screen = open();
  screen.addNewWebPageWithURL("not an address");
  EXPECT_EQ(screen.activeBrowserObject()->weburl(), "not an address");
}

TEST_F(BrowserScreenTest, TheLastTabsOfAModeAreResetInsteadOfClosed) {
  auto& screen = open();
  auto only = screen.activeBrowserObject();
  only->updateLocationWithUrlAndTitle(page("visited"), "visited");
  post("webpagesDeleted", {{"deleteindex", 0}});
  ASSERT_EQ(screen.webViews().size(), 1u);
  EXPECT_EQ(only->browserUrlHistory(), std::vector<std::string>{home()});

  screen.updateActiveMode(2);
  screen.webViews()[1]->updateLocationWithUrlAndTitle(page("other"), "other");
  post("webpagesDeleted", {{"deleteindex", 1}});
  ASSERT_EQ(screen.webViews().size(), 2u);
  EXPECT_EQ(screen.webViews()[1]->browserUrlHistory(), std::vector<std::string>{home()});
  post("webpagesDeleted", {{"deleteindex", 2}});  // past the tabs: ignored
  EXPECT_EQ(screen.webViews().size(), 2u);
}

// The last tab starts over in a page of its own: a page stuck in a script of its own does not
// hold it.
TEST_F(BrowserScreenTest, ClosingTheLastTabLeavesAStuckPageBehind) {
  auto& screen = open();
  auto only = screen.activeBrowserObject();
  ASSERT_TRUE(waitForTitle(*only, "Home"));
  std::weak_ptr<platform::View> stuck = only->browser();
  evaluate(*only, "setTimeout(() => { while (true) {} }, 0); ''");
  post("webpagesDeleted", {{"deleteindex", 0}});
  ASSERT_EQ(screen.webViews().size(), 1u);
  ASSERT_TRUE(only->browser());
  EXPECT_NE(only->browser(), stuck.lock());
  EXPECT_TRUE(only->browser()->superview());
  // The old view is gone, and its page with it.
  EXPECT_TRUE(runUntil([&] { return stuck.expired(); }));
  EXPECT_TRUE(waitForTitle(*only, "Home"));
}

TEST_F(BrowserScreenTest, ClosingTheFirstActiveTabFocusesTheLast) {
  browsertests::writeTabsFile({page("a"), page("b"), page("c")}, 0);
  auto& screen = open();
  auto last = screen.webViews()[2];
  auto closed = screen.webViews()[0];
  auto content = closed->browser();
  post("webpagesDeleted", {{"deleteindex", 0}});
  ASSERT_EQ(screen.webViews().size(), 2u);
  EXPECT_EQ(screen.activeBrowserObject(), last);
  EXPECT_TRUE(last->isActiveView());
  EXPECT_FALSE(content->superview());
  EXPECT_FALSE(closed->browser());
  // The strip's close button closes the tab it has selected: the active one.
  screen.addNewWebPageWithURL(page("d"));
  ASSERT_EQ(screen.tabFolder()->tabSelected(), 2);
  post("webpagesTabDeleted");
  ASSERT_EQ(screen.webViews().size(), 2u);
  EXPECT_EQ(screen.activeBrowserObject(), last);
  auto saved = platform::KeyedUnarchiver::unarchiveRootObjectFromFile(platform::AppFolders::documents() / "webviews.plist");
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["webviews"].array().size(), 2u);
}

TEST_F(BrowserScreenTest, ClearingTheHistoryStartsEveryTabOverOnTheHomePage) {
  browsertests::writeTabsFile({page("a"), page("b")}, 1);
  auto& screen = open();
  screen.historyData()["x"] = std::make_shared<tandor::WebLocationObject>("x", "X");
  post("historyDeleted");
  for (const auto& tab : screen.webViews()) {
    EXPECT_EQ(tab->browserUrlHistory(), std::vector<std::string>{home()});
    EXPECT_EQ(tab->browserTitleHistory(), std::vector<std::string>{"Loading..."});
    EXPECT_TRUE(tab->browser());
  }
  EXPECT_TRUE(screen.historyData().empty());
  EXPECT_TRUE(waitForTitle(*screen.webViews()[0], "Home"));
}

TEST_F(BrowserScreenTest, WebPagesScreenPicksAndReordersTabs) {
  browsertests::writeTabsFile({page("a"), page("b"), page("c")}, 0);
  auto& screen = open();
  auto table = screen.simpleTableViewController();
  table->view();
  EXPECT_EQ(table->tblSimpleTable()->numberOfRowsInSection(0), 4);
  table->tblSimpleTable()->userSelectRowAtIndexPath(platform::IndexPath::forRow(3));
  EXPECT_EQ(screen.activeBrowserObject(), screen.webViews()[2]);
  EXPECT_TRUE(screen.webViews()[2]->isActiveView());
  EXPECT_FALSE(screen.webViews()[0]->isActiveView());
  // A tab touched in the strip gets the focus too.
  screen.tabFolder()->setTabSelected(1);
  post("webpagesTabSelected");
  EXPECT_EQ(screen.activeBrowserObject(), screen.webViews()[1]);
  EXPECT_EQ(table->webviewselected(), 1);
  table->tblSimpleTable()->userMoveRowAtIndexPathToIndexPath(platform::IndexPath::forRow(1), platform::IndexPath::forRow(3));
  EXPECT_EQ(screen.webViews()[2]->weburl(), page("a"));
  table->tblSimpleTable()->userSelectRowAtIndexPath(platform::IndexPath::forRow(0));
  EXPECT_EQ(screen.webViews().size(), 4u);
  EXPECT_EQ(screen.activeBrowserObject(), screen.webViews()[3]);
}

TEST_F(BrowserScreenTest, ASelectedIndexOutsideTheListKeepsTheActiveTab) {
  browsertests::writeTabsFile({page("a"), page("b")}, 1);
  auto& screen = open();
  screen.simpleTableViewController()->setWebviewselected(7);
  post("webpagesSelected");
  EXPECT_EQ(screen.activeBrowserObject(), screen.webViews()[1]);
  EXPECT_TRUE(screen.webViews()[1]->isActiveView());
}

TEST_F(BrowserScreenTest, MemoryWarningReleasesOnlyHiddenTabsViews) {
  auto& screen = open();
  auto first = screen.activeBrowserObject();
  screen.addNewWebPageWithURL(page("b"));
  ASSERT_TRUE(first->browser());
  int removals = platform::URLCache::sharedURLCache()->removals();
  screen.didReceiveMemoryWarning();
  EXPECT_FALSE(first->browser());
  EXPECT_TRUE(screen.activeBrowserObject()->browser());
  EXPECT_EQ(platform::URLCache::sharedURLCache()->removals(), removals + 1);
  // Shown again, the tab gets a new web view.
  screen.tabFolder()->setTabSelected(0);
  post("webpagesTabSelected");
  EXPECT_TRUE(first->browser());
}

TEST_F(BrowserScreenTest, ToolbarFollowsTheActiveTab) {
  browsertests::writeTabsFile({page("a")}, 0);
  auto& screen = open();
  auto tab = screen.activeBrowserObject();
  ASSERT_TRUE(waitForTitle(*tab, "a"));
  tab->updateLocationWithUrlAndTitle(page("b"), "Page B");
  post("updateUI");
  const auto& chrome = screen.chrome();
  EXPECT_TRUE(chrome.activeWebViewBackButton->isEnabled());
  EXPECT_FALSE(chrome.activeWebViewForwardButton->isEnabled());
  EXPECT_EQ(chrome.urlTextField->text(), page("b"));
  EXPECT_EQ(chrome.activeWebViewTitle->text(), "Page B");
  EXPECT_FALSE(chrome.flashButton->isHidden());
  EXPECT_TRUE(chrome.keyboardButton->isHidden());
  screen.backbuttonPressed();
  EXPECT_EQ(tab->weburl(), page("a"));
  post("updateUI");
  EXPECT_TRUE(chrome.activeWebViewForwardButton->isEnabled());
  EXPECT_TRUE(waitForTitle(*tab, "a"));
}

TEST_F(BrowserScreenTest, LoadingIndicatorFollowsTheActiveTabsLoadingState) {
  auto& screen = open();
  auto tab = screen.activeBrowserObject();
  const auto& chrome = screen.chrome();
  tab->setIsLoading(2);
  screen.updateLoadingStatus();
  EXPECT_TRUE(chrome.activityIndicator->isAnimating());
  EXPECT_TRUE(chrome.refreshButton->isHidden());
  EXPECT_FALSE(chrome.stopButton->isHidden());
  EXPECT_TRUE(platform::Application::shared().isNetworkActivityIndicatorVisible());
  tab->setIsLoading(0);
  screen.updateLoadingStatus();
  EXPECT_FALSE(chrome.activityIndicator->isAnimating());
  EXPECT_FALSE(chrome.refreshButton->isHidden());
  EXPECT_TRUE(chrome.stopButton->isHidden());
  EXPECT_EQ(screen.netActivityReqs(), 0);
  EXPECT_FALSE(platform::Application::shared().isNetworkActivityIndicatorVisible());
}

TEST_F(BrowserScreenTest, WebPagesButtonAsksForTheScreenAndTheAddressToggleShowsTheField) {
  auto& screen = open();
  bool asked = false;
  auto token = platform::NotificationCenter::defaultCenter().addObserver("showWebPageMenu", [&](auto&) { asked = true; });
  screen.displayActiveWebPageButtonPressed(true);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(screen.addWebPageMenuOpened());
  screen.displayActiveWebPageButtonPressed(false);
  EXPECT_FALSE(screen.addWebPageMenuOpened());
  auto& field = *screen.chrome().urlTextField;
  screen.urlTogglePressed();
  EXPECT_TRUE(field.isHidden());
  screen.urlTogglePressed();
  EXPECT_FALSE(field.isHidden());
  EXPECT_EQ(screen.view()->subviews().back().get(), &field);
}

}  // namespace

namespace {

TEST_F(BrowserScreenTest, SettingsOpenWithACloseButtonFromThePresentingScreen) {
  auto& screen = open();
  screen.setPresentingScreen(root.get());
  auto navigation = std::make_shared<platform::NavigationController>(screen.browserSettingsController());
  screen.setSettingsNavigationController(navigation);
  screen.displaySettingsButtonPressed();
  EXPECT_EQ(root->presentedViewController(), navigation.get());
  auto close = screen.browserSettingsController()->navigationItem().rightBarButtonItem();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->title(), "Close");
  close->press();
  ASSERT_TRUE(runUntil([&] { return root->presentedViewController() == nullptr; }));
}

}  // namespace

/*
 * Drives the browser screen as a user and the rest of the program would, through its methods, its
 * buttons and named notifications, and checks that the tab list, the strip, the tabs table and the
 * toolbar agree on the active tab. Tests that need given tabs write the tabs file before open(),
 * which brings them in with the chosen one active. What must change at once is checked right after
 * the call; what depends on a page loading is awaited through waitForTitle or runUntil.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/SharedNotifications.h"
#include "platform/net/URLCache.h"
#include "tests/browser/BrowserScreenFixture.h"

namespace {

using browsertests::BrowserScreenTest;
using browsertests::site;

// Posts with no sender. The tests check the outcome on the next line without running the loop, so
// they count on the observers having finished when this returns.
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
  // The placeholder title lasts only until the page reports its own, so it is read here, before
  // the wait at the end of the test lets the page load.
  EXPECT_EQ(added->webtitle(), "Loading...");
  EXPECT_TRUE(added->isActiveView());
  EXPECT_FALSE(first->isActiveView());
  EXPECT_TRUE(screen.addedNewTab());
  // Indexes count from 0, so the second tab is 1, and the strip and the table must both name it.
  EXPECT_EQ(screen.tabFolder()->tabSelected(), 1);
  EXPECT_EQ(screen.simpleTableViewController()->webviewselected(), 1);
  EXPECT_TRUE(waitForTitle(*added, "new"));
}

// The text is kept word for word, spaces included; neither a home address nor an altered form
// takes its place.
TEST_F(BrowserScreenTest, TextThatMakesNoAddressStaysTheTabsAddress) {
  auto& screen = open();
  screen.addNewWebPageWithURL("not an address");
  EXPECT_EQ(screen.activeBrowserObject()->weburl(), "not an address");
}

TEST_F(BrowserScreenTest, TheLastTabsOfAModeAreResetInsteadOfClosed) {
  auto& screen = open();
  auto only = screen.activeBrowserObject();
  // Gives the tab a visited page first, so that a history holding the home page alone can only
  // come from the reset.
  only->updateLocationWithUrlAndTitle(page("visited"), "visited");
  post("webpagesDeleted", {{"deleteindex", 0}});
  ASSERT_EQ(screen.webViews().size(), 1u);
  // Read through the pointer taken before the close: the same tab object has to start over, not a
  // new one put in its place.
  EXPECT_EQ(only->browserUrlHistory(), std::vector<std::string>{home()});

  // The tab of mode 2 stands at index 1 and is the only one of its mode, so closing it resets it
  // although the list holds two tabs.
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
  // A weak pointer, because a shared one held here would keep the old view alive and expired()
  // would never turn true.
  std::weak_ptr<platform::View> stuck = only->browser();
  // The timeout lets evaluate return before the endless loop begins; a loop run directly would
  // hold up the test itself. The closing '' gives the script an empty string as its value.
  evaluate(*only, "setTimeout(() => { while (true) {} }, 0); ''");
  post("webpagesDeleted", {{"deleteindex", 0}});
  ASSERT_EQ(screen.webViews().size(), 1u);
  ASSERT_TRUE(only->browser());
  // Whether the old view still lives or lock() already gives null, the tab's present view must
  // differ from it; the check above rules out null on this side.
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
  // Kept apart from the tab, which lets go of its view on closing; the view must still be
  // reachable to see that it has left the screen.
  auto content = closed->browser();
  post("webpagesDeleted", {{"deleteindex", 0}});
  ASSERT_EQ(screen.webViews().size(), 2u);
  // With a, b and c open, closing a moves the focus to c, not to its neighbour b.
  EXPECT_EQ(screen.activeBrowserObject(), last);
  EXPECT_TRUE(last->isActiveView());
  EXPECT_FALSE(content->superview());
  EXPECT_FALSE(closed->browser());
  // The strip's close button closes the tab it has selected: the active one.
  screen.addNewWebPageWithURL(page("d"));
  // The tabs are now b, c and d, so the new one is at index 2. The notification below carries no
  // index and closes that one, which gives the focus back to c.
  ASSERT_EQ(screen.tabFolder()->tabSelected(), 2);
  post("webpagesTabDeleted");
  ASSERT_EQ(screen.webViews().size(), 2u);
  EXPECT_EQ(screen.activeBrowserObject(), last);
  // The file is read with no wait after the close, so the shortened list must already be written
  // by then.
  auto saved =
      platform::KeyedUnarchiver::unarchiveRootObjectFromFile(platform::AppFolders::documents() / "webviews.plist");
  ASSERT_TRUE(saved);
  EXPECT_EQ((*saved)["webviews"].array().size(), 2u);
}

TEST_F(BrowserScreenTest, ClearingTheHistoryStartsEveryTabOverOnTheHomePage) {
  browsertests::writeTabsFile({page("a"), page("b")}, 1);
  auto& screen = open();
  // Puts an entry in the shared history so that finding it empty afterwards proves something.
  model().history()["x"] = std::make_shared<tandor::WebLocationObject>("x", "X");
  post("historyDeleted");
  for (const auto& tab : screen.webViews()) {
    // The tabs' own back lists are cleared along with the shared history: one address and one
    // title are left in each, still the placeholder because no page has had time to load.
    EXPECT_EQ(tab->browserUrlHistory(), std::vector<std::string>{home()});
    EXPECT_EQ(tab->browserTitleHistory(), std::vector<std::string>{"Loading..."});
    EXPECT_TRUE(tab->browser());
  }
  EXPECT_TRUE(model().history().empty());
  // Waits on the tab that was not the active one at the start: it too must load the home page, not
  // just name it.
  EXPECT_TRUE(waitForTitle(*screen.webViews()[0], "Home"));
}

TEST_F(BrowserScreenTest, WebPagesScreenPicksAndReordersTabs) {
  browsertests::writeTabsFile({page("a"), page("b"), page("c")}, 0);
  auto& screen = open();
  auto table = screen.simpleTableViewController();
  // The returned view is dropped; the call is made for its effect, before the table is used.
  table->view();
  // Row 0 stands for a new tab and the tabs follow, so three tabs make four rows and row n is tab
  // n - 1. Row 3, picked next, is therefore the tab at index 2.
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
  // Rows 1 and 3 are tabs 0 and 2, so a, b, c becomes b, c, a.
  table->tblSimpleTable()->userMoveRowAtIndexPathToIndexPath(platform::IndexPath::forRow(1),
                                                             platform::IndexPath::forRow(3));
  EXPECT_EQ(screen.webViews()[2]->weburl(), page("a"));
  // Row 0 adds a tab at the end of the list and gives it the focus: three tabs become four and
  // index 3 is active.
  table->tblSimpleTable()->userSelectRowAtIndexPath(platform::IndexPath::forRow(0));
  EXPECT_EQ(screen.webViews().size(), 4u);
  EXPECT_EQ(screen.activeBrowserObject(), screen.webViews()[3]);
}

TEST_F(BrowserScreenTest, ASelectedIndexOutsideTheListKeepsTheActiveTab) {
  browsertests::writeTabsFile({page("a"), page("b")}, 1);
  auto& screen = open();
  // Two tabs make 0 and 1 the valid indexes. Setting 7 is followed by the notification that has
  // the screen act on it, and the tab at index 1 must stay active.
  screen.simpleTableViewController()->setWebviewselected(7);
  post("webpagesSelected");
  EXPECT_EQ(screen.activeBrowserObject(), screen.webViews()[1]);
  EXPECT_TRUE(screen.webViews()[1]->isActiveView());
}

TEST_F(BrowserScreenTest, MemoryWarningReleasesOnlyHiddenTabsViews) {
  auto& screen = open();
  auto first = screen.activeBrowserObject();
  screen.addNewWebPageWithURL(page("b"));
  // A hidden tab keeps its view until the warning; without this check the test could pass with no
  // view ever released.
  ASSERT_TRUE(first->browser());
  // The cache is shared by the whole process and may have been emptied before, so only the
  // difference counts.
  int removals = platform::URLCache::sharedURLCache()->removals();
  screen.didReceiveMemoryWarning();
  EXPECT_FALSE(first->browser());
  EXPECT_TRUE(screen.activeBrowserObject()->browser());
  EXPECT_EQ(platform::URLCache::sharedURLCache()->removals(), removals + 1);
  // ToolbarState again, the tab gets a new web view.
  screen.tabFolder()->setTabSelected(0);
  post("webpagesTabSelected");
  EXPECT_TRUE(first->browser());
}

TEST_F(BrowserScreenTest, ToolbarFollowsTheActiveTab) {
  browsertests::writeTabsFile({page("a")}, 0);
  auto& screen = open();
  auto tab = screen.activeBrowserObject();
  // The first page has to settle before the location is set by hand, so that its own title does
  // not arrive later and replace "Page B".
  ASSERT_TRUE(waitForTitle(*tab, "a"));
  tab->updateLocationWithUrlAndTitle(page("b"), "Page B");
  const auto& chrome = screen.chrome();
  // The history is a, b with the tab standing on b: there is a page to go back to and none ahead.
  // After the Back command below it is the other way round for Forward.
  EXPECT_TRUE(chrome.activeWebViewBackButton->isEnabled());
  EXPECT_FALSE(chrome.activeWebViewForwardButton->isEnabled());
  EXPECT_EQ(chrome.urlTextField->text(), page("b"));
  EXPECT_EQ(chrome.activeWebViewTitle->text(), "Page B");
  EXPECT_FALSE(chrome.flashButton->isHidden());
  EXPECT_TRUE(chrome.keyboardButton->isHidden());
  controllers().onViews()->commands.execute(tandor::BrowserCommand::Back);
  EXPECT_EQ(tab->weburl(), page("a"));
  EXPECT_TRUE(chrome.activeWebViewForwardButton->isEnabled());
  EXPECT_TRUE(waitForTitle(*tab, "a"));
}

// What the toolbar shows of the active tab.
struct ToolbarState {
  bool back, forward;
  std::string address, title;
  bool operator==(const ToolbarState&) const = default;
  // Lets a failed comparison print both states, and lets the waits, which would otherwise report
  // just false, add what the toolbar showed.
  friend std::ostream& operator<<(std::ostream& out, const ToolbarState& s) {
    return out << "back " << s.back << ", forward " << s.forward << ", " << s.address << ", " << s.title;
  }
};

// Each way a tab's page changes reaches the toolbar by itself: a page loaded, the Back and
// Forward buttons, and the remote session's report of the page of the tab it shows.
// The active tab's loading state each time the tabs model tells of a change.
struct HeardLoadingStates : tandor::TabsModelObserver {
  // The model is given this object's address, so it must stay where it is and end before the model
  // does; the destructor takes the address back out.
  explicit HeardLoadingStates(tandor::TabsModel& model) : tabs(model) { tabs.addObserver(this); }
  ~HeardLoadingStates() override { tabs.removeObserver(this); }
  void tabsModelTabsChanged() override {
    if (auto tab = tabs.active()) heard.push_back(tab->isLoading());
  }
  // A load started and ended since the last look.
  bool loadStartedAndEnded() {
    // 2 marks a load under way and 0 one at rest. The 0 is searched for from the first 2 onwards,
    // so {0, 2} is not yet a full load while {0, 2, 0} is. A failed look keeps what was heard for
    // the next try; a successful one clears it, so the next load must be heard afresh.
    auto started = std::find(heard.begin(), heard.end(), 2);
    if (started == heard.end() || std::find(started, heard.end(), 0) == heard.end()) return false;
    heard.clear();
    return true;
  }
  tandor::TabsModel& tabs;
  std::vector<int> heard;
};

TEST_F(BrowserScreenTest, ToolbarFollowsEveryRouteThatChangesTheActiveTabsPage) {
  auto& screen = open();
  auto tab = screen.activeBrowserObject();
  const auto& chrome = screen.chrome();
  auto shown = [&] {
    return ToolbarState{chrome.activeWebViewBackButton->isEnabled(), chrome.activeWebViewForwardButton->isEnabled(),
                        chrome.urlTextField->text(), chrome.activeWebViewTitle->text()};
  };
  // Sends the touch event instead of calling a method, so the button's own connection to its
  // action is tested too.
  auto tap = [](const std::shared_ptr<platform::Button>& button) {
    button->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  };
  ASSERT_TRUE(runUntil([&] { return shown() == ToolbarState{false, false, home(), "Home"}; })) << shown();
  // Each load's start and end reach the tabs model's observers by themselves too.
  HeardLoadingStates loads(model().tabs());

  // The page goes on to another by itself: its address and then its title arrive.
  evaluate(*tab, "location.href = '" + page("b") + "'; ''");
  EXPECT_TRUE(runUntil([&] { return shown() == ToolbarState{true, false, page("b"), "b"}; })) << shown();
  ASSERT_TRUE(runUntil([&] { return loads.loadStartedAndEnded(); }));

  // Back and Forward move the tab at once, before their pages load.
  tap(chrome.activeWebViewBackButton);
  // Checked with no wait: the title "Home" comes from the tab's history, not from the page. The
  // parentheses keep the macro from splitting the braces at their commas.
  EXPECT_EQ(shown(), (ToolbarState{false, true, home(), "Home"}));
  ASSERT_TRUE(runUntil([&] { return loads.loadStartedAndEnded(); }));
  tap(chrome.activeWebViewForwardButton);
  EXPECT_EQ(shown(), (ToolbarState{true, false, page("b"), "b"}));
  ASSERT_TRUE(runUntil([&] { return loads.loadStartedAndEnded(); }));
  // The same state once more after the load has ended: the page's own reports must not add a
  // history entry or change the title.
  EXPECT_EQ(shown(), (ToolbarState{true, false, page("b"), "b"}));

  // The session reports the page of the server's window that this tab shows.
  tab->setTarget("flashtarget7");
  // The report names its window "7", which matches the tab's target "flashtarget7".
  platform::NotificationCenter::defaultCenter().post("updateTargetPage", nullptr,
                                                     tandor::browserLocationUserInfo({page("c"), "Page C", "7"}));
  EXPECT_EQ(shown(), (ToolbarState{true, false, page("c"), "Page C"}));
}

TEST_F(BrowserScreenTest, LoadingIndicatorFollowsTheActiveTabsLoadingState) {
  auto& screen = open();
  auto tab = screen.activeBrowserObject();
  const auto& chrome = screen.chrome();
  // Sets the state by hand and updates the screen directly, so the result depends on neither a
  // real load nor the timer.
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

// The status timer wakes the program only while the active tab can change its loading state: it
// stops once the page stands loaded, and a load starting brings it (and the indicator) back.
TEST_F(BrowserScreenTest, LoadingStatusTimerRunsOnlyWhileTheActiveTabLoads) {
  auto& screen = open();
  auto tab = screen.activeBrowserObject();
  // A reference, so each isActive() below asks the screen's own timer as it is at that moment.
  const auto& timer = screen.loadingStatusTimer();
  ASSERT_TRUE(waitForTitle(*tab, "Home"));
  EXPECT_TRUE(runUntil([&] { return !timer.isActive(); })) << "the timer goes on at rest";
  EXPECT_FALSE(screen.chrome().activityIndicator->isAnimating());

  // Starts the load on the page itself, past the screen's methods, so the screen has to learn of
  // it by itself.
  tab->content()->loadRequest(page("next"));
  EXPECT_TRUE(runUntil([&] { return timer.isActive(); })) << "a load that starts does not start the status timer";
  ASSERT_TRUE(waitForTitle(*tab, "next"));
  EXPECT_TRUE(runUntil([&] { return !timer.isActive(); }));
  EXPECT_FALSE(screen.chrome().activityIndicator->isAnimating());
}

TEST_F(BrowserScreenTest, WebPagesButtonAsksForTheScreenAndTheAddressToggleShowsTheField) {
  auto& screen = open();
  bool asked = false;
  // The press is answered with a notification, so the test listens for it in place of whatever
  // shows the menu.
  auto token =
      platform::NotificationCenter::defaultCenter().addObserver("showWebPageMenu", [&](auto&) { asked = true; });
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
  // The last subview is drawn on top, so the field shown again is not covered by its siblings.
  EXPECT_EQ(screen.view()->subviews().back().get(), &field);
}

}  // namespace

namespace {

TEST_F(BrowserScreenTest, SettingsOpenWithACloseButtonFromThePresentingScreen) {
  auto& screen = open();
  // The settings must appear over this controller, not over the browser screen, which is why root
  // is the one asked below.
  screen.setPresentingScreen(root.get());
  auto navigation = std::make_shared<platform::NavigationController>(screen.browserSettingsController());
  screen.setSettingsNavigationController(navigation);
  screen.displaySettingsButtonPressed();
  EXPECT_EQ(root->presentedViewController(), navigation.get());
  auto close = screen.browserSettingsController()->navigationItem().rightBarButtonItem();
  ASSERT_TRUE(close);
  EXPECT_EQ(close->title(), "Close");
  close->press();
  // The dismissal may need further turns of the run loop, so its end is awaited.
  ASSERT_TRUE(runUntil([&] { return root->presentedViewController() == nullptr; }));
}

}  // namespace

// The address bar on the real engine: what Return asks of the server, the suggestion pause and
// the history rows, the Back button's history list.
#include <algorithm>

#include "BrowserScreenFixture.h"
#include "browser/lists/TabViewsProvider.h"
#include "browser/lists/WebHistoryProvider.h"
#include "platform/foundation/Clock.h"

namespace browsertests {
namespace {

// Gives every address bar test a screen whose searches go to the local test site, so a search can
// be proved by the request line it causes there.
class AddressBarTest : public BrowserScreenTest {
 protected:
  // Opens the screen and waits until the home page is in the history, so that a late finish of
  // that page cannot disturb the tab histories and counts a test sets up next. The check is EXPECT
  // and not ASSERT because a fatal assertion needs a function that returns void, and this one
  // returns the screen.
  tandor::BrowserViewController& openOnSearchSite() {
    auto& screen = open();
    screen.setPartnerSearchString(site().url("/search?q="));
    // The home page has finished once it is in the history.
    EXPECT_TRUE(runUntil([&] { return model().history().count(home()) == 1; }));
    return screen;
  }

  // Puts the whole text in the field at once and calls the Return handler directly, without any
  // keystroke calls. It does not wait for the load, so a caller must wait for a request or a title
  // before it relies on the page.
  void typeAndReturn(tandor::BrowserViewController& screen, const std::string& text) {
    auto& field = *screen.chrome().urlTextField;
    field.setText(text);
    screen.textFieldShouldReturn(field);
  }

  // Counts the recorded analytics events that match both action and label, each match adding 1 as
  // a converted bool. The type is tested first, so the two fields are looked up only in hits that
  // are events.
  static int events(const std::string& action, const std::string& label) {
    int count = 0;
    for (const auto& hit : platform::Analytics::shared().hits()) {
      count +=
          hit.type == "event" && hit.fields.at("action").string() == action && hit.fields.at("label").string() == label;
    }
    return count;
  }
};

// Each typed text is proved by the exact request line the server saw. In a search every reserved
// character must be escaped: "1+1=2#?" becomes 1%2B1%3D2%23%3F, as a bare # would cut the query
// off there and a bare & in "tom & jerry" would start a second parameter.
TEST_F(AddressBarTest, ReturnLoadsAnAddressOrASearchSeenAsTheRequestLine) {
  auto& screen = openOnSearchSite();
  const std::string host = site().hostAndPort();
  struct Case {
    std::string typed;
    std::string requestLine;
  } cases[] = {
      {host + "/p/dotted", "/p/dotted"},
      {"http://" + host + "/p/prefixed", "/p/prefixed"},
      {"tom & jerry", "/search?q=tom%20%26%20jerry"},
      {"1+1=2#?", "/search?q=1%2B1%3D2%23%3F"},
      // An address with a scheme is loaded, its blank encoded; as no host has that name, its
      // typed text is searched for (not counted as a typed search).
      {"http://two words", "/search?q=two%20words"},
      {"nodot", "/search?q=nodot"},
  };
  // All cases share one screen, so each waits for its own request before the next text is typed; a
  // new load could otherwise replace one not yet sent.
  for (const auto& c : cases) {
    typeAndReturn(screen, c.typed);
    EXPECT_TRUE(runUntil([&] { return requestsFor(c.requestLine) == 1; })) << c.typed;
  }
  EXPECT_EQ(events("searchstring", "tom & jerry"), 1);
  // Three of the six cases count as typed searches: "tom & jerry", "1+1=2#?" and "nodot". The two
  // addresses and the fallback search do not.
  EXPECT_EQ(events("searches", "type search"), 3);
  EXPECT_EQ(events("searchstring", host + "/p/dotted"), 0);
}

// Both entries are checked straight after Return with no wait between, so they must be written by
// the Return handler itself and not by a finished load. The title is a placeholder at that point.
TEST_F(AddressBarTest, ReturnRecordsTheAddressAsLoadingAndKeepsHttps) {
  auto& screen = openOnSearchSite();
  auto tab = screen.activeBrowserObject();
  typeAndReturn(screen, "https://" + site().hostAndPort() + "/secure");
  EXPECT_EQ(tab->browserUrlHistory().back(), "https://" + site().hostAndPort() + "/secure");
  EXPECT_EQ(tab->browserTitleHistory().back(), "Loading...");
}

TEST_F(AddressBarTest, FinishedPagesCountVisitsButSearchesAreNotRecorded) {
  auto& screen = openOnSearchSite();
  auto tab = screen.activeBrowserObject();
  ASSERT_TRUE(model().history().count(home()));
  // The first finished load creates the entry with a count of 0; the reload below raises it to 1.
  // The number therefore tells the visits after the first.
  EXPECT_EQ(model().history().at(home())->frequency(), 0);
  EXPECT_EQ(model().history().at(home())->webtitle(), "Home");
  tab->content()->reload();
  ASSERT_TRUE(runUntil([&] { return model().history().at(home())->frequency() == 1; }));

  typeAndReturn(screen, "a search");
  // The request reaching the server is not enough: pages enter the history when they finish, so
  // the check that no search was recorded means something only after loading has ended.
  ASSERT_TRUE(runUntil([&] { return requestsFor("/search?q=a%20search") == 1 && tab->isLoading() == 0; }));
  EXPECT_TRUE(waitForTitle(*tab, ""));
  for (const auto& [address, entry] : model().history()) EXPECT_EQ(address.find("/search"), std::string::npos);
}

// The keystrokes fall at 0 and 0.4 seconds. At 0.8 the list is still empty, as only 0.4 seconds
// have passed since the second one; at 1.0, after 0.6 seconds, the match is there. Each keystroke
// must restart the pause, or the first one's timer would have filled the list by 0.8.
TEST_F(AddressBarTest, SuggestionsWaitForThePauseAfterTheLastKeystroke) {
  auto& screen = openOnSearchSite();
  auto& field = *screen.chrome().urlTextField;
  platform::ManualClock clock;
  // Planted directly in the model, so there is something to match without loading that address.
  model().history()["http://kept.test/"] = std::make_shared<tandor::WebLocationObject>("http://kept.test/", "Kept", 5);
  field.setText("kep");
  screen.textFieldShouldChangeCharactersInRangeReplacementString(field, {2, 0}, "p");
  clock.advanceSeconds(0.4);
  screen.textFieldShouldChangeCharactersInRangeReplacementString(field, {3, 0}, "t");
  clock.advanceSeconds(0.4);
  EXPECT_TRUE(controllers().onViews()->addressBar.suggestCells().empty());
  clock.advanceSeconds(0.2);
  ASSERT_EQ(controllers().onViews()->addressBar.suggestCells().size(), 1u);
  EXPECT_EQ(controllers().onViews()->addressBar.suggestCells()[0]->weburl(), "http://kept.test/");
}

// Fills the list by hand, without typing or a timer. Row 0 is the planted suggestion only because
// the list is empty before it.
TEST_F(AddressBarTest, PickingASuggestionLoadsItInTheActiveTab) {
  auto& screen = openOnSearchSite();
  auto& suggestions = controllers().onViews()->addressBar.urlSuggestTableViewController();
  suggestions.suggestCells().push_back(std::make_shared<tandor::WebLocationObject>(page("picked"), "picked", 1));
  suggestions.tableViewDidSelectRowAtIndexPath(0);
  EXPECT_TRUE(waitForTitle(*screen.activeBrowserObject(), "picked"));
}

TEST_F(AddressBarTest, ALeadingBlankBringsBackTheTabsAddress) {
  auto& screen = openOnSearchSite();
  auto& field = *screen.chrome().urlTextField;
  field.setText("typed");
  // The range {0, 5} covers all of "typed", and the replacement starts with a blank. The handler
  // has put the tab's address in the field itself, so it must return false, or the field would go
  // on to apply the edit over that address.
  EXPECT_FALSE(screen.textFieldShouldChangeCharactersInRangeReplacementString(field, {0, 5}, " x"));
  EXPECT_EQ(field.text(), home());
  EXPECT_FALSE(controllers().onViews()->addressBar.googleSuggestTimeoutTimer().isActive());
}

// Holds Back twice with the same tab history: once for 1.0 second, which opens the list, and once
// for 0.5, which is too short and leaves an ordinary step back.
TEST_F(AddressBarTest, HoldingBackListsTheHistoryAndReleasingEarlyStepsBack) {
  auto& screen = openOnSearchSite();
  auto tab = screen.activeBrowserObject();
  platform::ManualClock clock;
  // Addresses and titles are parallel lists matched by index, and the current index points into
  // both. None of these pages is loaded here; the test only looks at the rows and the index.
  tab->setBrowserUrlHistory({page("back-one"), page("back-two"), page("back-three")});
  tab->setBrowserTitleHistory({"one", "two", "three"});
  tab->setCurrentHistoryIndex(1);

  screen.showBackButtonHistory();
  clock.advanceSeconds(1.0);
  // The rows run from newest to oldest, so entry 2 is row 0 and entry 0 is row 2. The current
  // entry is marked with arrows in its title and each row carries its index in the tab's history,
  // which differs from its row number except in the middle.
  ASSERT_EQ(controllers().onViews()->addressBar.suggestCells().size(), 3u);
  EXPECT_EQ(controllers().onViews()->addressBar.suggestCells()[0]->webtitle(), "three");
  EXPECT_EQ(controllers().onViews()->addressBar.suggestCells()[1]->webtitle(), "-> two <-");
  EXPECT_EQ(controllers().onViews()->addressBar.suggestCells()[1]->historyIndex(), 1);
  EXPECT_EQ(controllers().onViews()->addressBar.suggestCells()[2]->weburl(), page("back-one"));
  controllers().onViews()->commands.execute(tandor::BrowserCommand::Back);  // the release after the list: no step back
  EXPECT_EQ(tab->currentHistoryIndex(), 1);

  screen.showBackButtonHistory();
  clock.advanceSeconds(0.5);
  controllers().onViews()->commands.execute(tandor::BrowserCommand::Back);
  EXPECT_EQ(tab->currentHistoryIndex(), 0);
  // The early release must also stop the timer, or the list would open after the finger has left
  // the button.
  EXPECT_FALSE(controllers().onViews()->addressBar.backButtonTimer().isActive());
  EXPECT_FALSE(controllers().onViews()->addressBar.historyShown());
}

}  // namespace
}  // namespace browsertests

namespace browsertests {
namespace {

// The phone shows the held Back's rows in the bookmark list laid over the screen, not in a
// popover.
TEST_F(AddressBarTest, OnThePhoneTheHeldBackListsTheHistoryAndAPickLoadsIt) {
  auto& screen = openOnSearchSite();
  auto tab = screen.activeBrowserObject();
  tab->setBrowserUrlHistory({page("back-one"), page("back-two"), page("back-three")});
  tab->setBrowserTitleHistory({"one", "two", "three"});
  tab->setCurrentHistoryIndex(2);
  {
    // The manual clock lives only in this block, so that the page load waited for further down
    // runs without it.
    platform::ManualClock clock;
    screen.showBackButtonHistory();
    clock.advanceSeconds(1.0);
  }
  auto list = screen.bookmarkList();
  ASSERT_TRUE(list);
  EXPECT_NE(list->view()->superview(), nullptr);

  // The rows are built by a second provider over the same tab and not read from the visible list.
  // With three entries, newest first, rows[2] is entry 0.
  auto provider = std::make_shared<tandor::WebHistoryProvider>(tab);
  auto rows = provider->getItems();
  screen.itemSelectedFromController(rows[2], *list);  // "one", the oldest
  EXPECT_EQ(list->view()->superview(), nullptr);
  EXPECT_EQ(tab->currentHistoryIndex(), 0);
  EXPECT_TRUE(waitForTitle(*tab, "back-one"));
}

// The second tab is opened so that picking the first one's row has something to change. The held
// Back is needed to create the bookmark list, which is dereferenced below as the sender of the
// pick.
TEST_F(AddressBarTest, AnOpenTabsRowSelectsThatTab) {
  auto& screen = openOnSearchSite();
  auto first = screen.activeBrowserObject();
  screen.addNewWebPageWithURL(page("second"));
  {
    platform::ManualClock clock;
    screen.showBackButtonHistory();
    clock.advanceSeconds(1.0);
  }
  auto tabs = std::make_shared<tandor::TabViewsProvider>(screen.simpleTableViewController()->arryData());
  auto rows = tabs->getItems();
  screen.itemSelectedFromController(rows[0], *screen.bookmarkList());
  EXPECT_EQ(screen.activeBrowserObject(), first);
}

// The tablet shows the held Back's rows in the suggestion popover under the Back button; the
// release that follows does not step back, and the popover goes when an address edit ends.
TEST_F(AddressBarTest, OnTheTabletTheHeldBackShowsTheHistoryInThePopoverUntilAnEditEnds) {
  // Set before the screen is opened, so that the whole screen is built for the tablet.
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
  auto& screen = openOnSearchSite();
  auto tab = screen.activeBrowserObject();
  tab->setBrowserUrlHistory({page("back-one"), page("back-two"), page("back-three")});
  tab->setBrowserTitleHistory({"one", "two", "three"});
  tab->setCurrentHistoryIndex(1);
  {
    platform::ManualClock clock;
    screen.showBackButtonHistory();
    clock.advanceSeconds(1.0);
  }
  auto popover = controllers().onViews()->addressBar.urlSuggestPopoverController();
  ASSERT_TRUE(popover && popover->isPopoverVisible());
  EXPECT_EQ(popover->popoverContentSize(), (platform::Size{700, 500}));
  EXPECT_EQ(popover->arrowDirections(), platform::PopoverArrowDirectionUp);
  EXPECT_EQ(popover->anchorView(), screen.view().get());
  platform::TableView& table = *controllers().onViews()->addressBar.urlSuggestTableViewController().tblView();
  // The rows must really be in the window: a visible popover around a table that is still attached
  // elsewhere would show nothing.
  EXPECT_TRUE(table.isDescendantOfView(screen.view()->window()));
  ASSERT_EQ(table.numberOfRowsInSection(0), 3);
  EXPECT_EQ(table.cellForRowAtIndexPath(platform::IndexPath::forRow(1))->textLabel()->text(), "-> two <-");
  controllers().onViews()->commands.execute(tandor::BrowserCommand::Back);
  controllers().onViews()->commands.execute(tandor::BrowserCommand::Forward);
  EXPECT_EQ(tab->currentHistoryIndex(), 1);

  auto& field = *screen.chrome().urlTextField;
  // Starting an edit leaves the popover open; only the end of the edit closes it. After that Back
  // works as usual again and moves the index from 1 to 0.
  ASSERT_TRUE(field.becomeFirstResponder());
  EXPECT_TRUE(popover->isPopoverVisible());
  field.resignFirstResponder();
  EXPECT_FALSE(popover->isPopoverVisible());
  controllers().onViews()->commands.execute(tandor::BrowserCommand::Back);
  EXPECT_EQ(tab->currentHistoryIndex(), 0);
}

// The Back history on the tablet shows its rows even after the suggestion list, laid over the
// page for typing, was used and hidden.
TEST_F(AddressBarTest, OnTheTabletTheBackHistoryShowsAfterASuggestionWasPicked) {
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
  auto& screen = openOnSearchSite();
  auto tab = screen.activeBrowserObject();
  // Uses an address of the test site because this suggestion is picked and its page has to load.
  model().history()[page("kept")] = std::make_shared<tandor::WebLocationObject>(page("kept"), "kept", 5);
  screen.chrome().urlTextField->setText("kept");
  // Calls the timer's handler directly, which fills the list without waiting for the typing pause.
  screen.handleSuggestTimer();
  auto& list = controllers().onViews()->addressBar.urlSuggestTableViewController();
  ASSERT_FALSE(list.suggestCells().empty());
  list.tableViewDidSelectRowAtIndexPath(0);
  ASSERT_TRUE(waitForTitle(*tab, "kept"));
  // The load must be over before the tab's history is replaced below, or its finish could still
  // write into the planted lists.
  ASSERT_TRUE(runUntil([&] { return tab->weburl() == page("kept") && tab->isLoading() == 0; }));
  tab->setBrowserUrlHistory({page("back-one"), page("back-two"), page("kept")});
  tab->setBrowserTitleHistory({"one", "two", "kept"});
  tab->setCurrentHistoryIndex(2);
  {
    platform::ManualClock clock;
    screen.showBackButtonHistory();
    clock.advanceSeconds(1.0);
  }
  auto popover = controllers().onViews()->addressBar.urlSuggestPopoverController();
  ASSERT_TRUE(popover && popover->isPopoverVisible());
  auto& table = *list.tblView();
  // Picking the suggestion hid this same view, so showing the Back history has to unhide it as
  // well as move it into the popover.
  EXPECT_FALSE(list.view()->isHidden());
  EXPECT_TRUE(table.isDescendantOfView(screen.view()->window()));
  ASSERT_EQ(table.numberOfRowsInSection(0), 3);
  EXPECT_EQ(table.cellForRowAtIndexPath(platform::IndexPath::forRow(0))->textLabel()->text(), "-> kept <-");
  // A row of the Back history goes to that entry of the tab's history.
  list.tableViewDidSelectRowAtIndexPath(2);
  // Row 2 of three, newest first, is entry 0. Entries 1 and 2 are kept ahead of it, so going
  // forward stays possible.
  EXPECT_EQ(tab->currentHistoryIndex(), 0);
  EXPECT_TRUE(tab->canGoForward());
}

// A suggestion whose address the tab visited before is a new visit: the tab's position does not
// go back to the old entry, and Forward has nothing to go to.
TEST_F(AddressBarTest, PickingASuggestionFromTheTabsOwnHistoryIsANewVisit) {
  auto& screen = openOnSearchSite();
  auto tab = screen.activeBrowserObject();
  tab->setBrowserUrlHistory({page("first"), page("second")});
  tab->setBrowserTitleHistory({"first", "second"});
  tab->setCurrentHistoryIndex(1);
  // The same address as entry 0 of the tab's history, so a pick that looked the address up there
  // would wrongly move the index to 0.
  model().history()[page("first")] = std::make_shared<tandor::WebLocationObject>(page("first"), "first", 3);
  screen.chrome().urlTextField->setText("first");
  screen.handleSuggestTimer();
  auto& cells = controllers().onViews()->addressBar.urlSuggestTableViewController().suggestCells();
  // The row is searched for by address, as the model's history also holds the home page and the
  // test does not depend on the order of the matches.
  auto row =
      std::find_if(cells.begin(), cells.end(), [&](const auto& cell) { return cell->weburl() == page("first"); });
  ASSERT_NE(row, cells.end());
  controllers().onViews()->addressBar.urlSuggestTableViewController().tableViewDidSelectRowAtIndexPath(
      static_cast<int>(row - cells.begin()));
  // Checked before the load finishes as well as after it, so the position may not even pass
  // through the old entry.
  EXPECT_NE(tab->currentHistoryIndex(), 0);
  ASSERT_TRUE(waitForTitle(*tab, "first"));
  ASSERT_TRUE(runUntil([&] { return tab->weburl() == page("first") && tab->isLoading() == 0; }));
  // Compared with the size of the list, not a fixed number: the rule is that a new visit is the
  // last entry, which is why Forward is disabled both as a command and as a button.
  EXPECT_EQ(tab->currentHistoryIndex(), static_cast<int>(tab->browserUrlHistory().size()) - 1);
  EXPECT_FALSE(controllers().onViews()->commands.isEnabled(tandor::BrowserCommand::Forward));
  EXPECT_FALSE(screen.chrome().activeWebViewForwardButton->isEnabled());
}

// On the phone the history's matches cover the screen below the top bar; Return hides them.
TEST_F(AddressBarTest, OnThePhoneTheSuggestionsCoverThePageUntilReturn) {
  auto& screen = openOnSearchSite();
  auto& field = *screen.chrome().urlTextField;
  model().history()["http://kept.test/"] = std::make_shared<tandor::WebLocationObject>("http://kept.test/", "Kept", 5);
  field.setText("kept");
  screen.handleSuggestTimer();
  auto list = controllers().onViews()->addressBar.urlSuggestTableViewController().view();
  // The list is a direct child of the screen's view, and its top edge equals the bar's height, so
  // the address field stays uncovered while typing goes on.
  ASSERT_EQ(list->superview(), screen.view().get());
  EXPECT_FALSE(list->isHidden());
  EXPECT_EQ(list->frame().minY(), screen.chrome().navigationBar->frame().height());
  EXPECT_GT(list->frame().height(), 0);
  auto cell = controllers().onViews()->addressBar.urlSuggestTableViewController().tblView()->cellForRowAtIndexPath(
      platform::IndexPath::forRow(0));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->textLabel()->text(), "Kept");
  EXPECT_TRUE(cell->isDescendantOfView(list.get()));

  screen.textFieldShouldReturn(field);
  EXPECT_TRUE(list->isHidden());
}

// One dialog is reused: a second address while it is shown changes only the page, and the root
// screen keeps presenting the same controller.
TEST_F(AddressBarTest, TheHelpDialogShowsItsPageOverTheRootScreenUntilClosed) {
  auto& screen = openOnSearchSite();
  // The dialog is presented by this screen and not by the browser screen, which is why the checks
  // below ask the root what it presents.
  screen.setPresentingScreen(root.get());
  screen.openURLinDialog(page("help"));
  auto dialog = screen.helpDialogController();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(root->presentedViewController(), dialog.get());
  EXPECT_EQ(dialog->modalPresentationStyle(), platform::ModalPresentationStyle::FormSheet);
  ASSERT_TRUE(runUntil([&] { return dialog->helpWebView().title() == "help"; }));
  screen.openURLinDialog(page("again"));  // already shown: only the page changes
  EXPECT_EQ(root->presentedViewController(), dialog.get());
  ASSERT_TRUE(runUntil([&] { return dialog->helpWebView().title() == "again"; }));

  // The bar's Done button closes it.
  dialog->navigationBar()->topItem()->rightBarButtonItem()->press();
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_FALSE(screen.helpDialogShown());
  screen.dismissHelp();  // nothing shown: nothing happens
  // The extra dismissal must not take away the root screen itself, so its view has to be in the
  // window still.
  EXPECT_NE(root->view()->window(), nullptr);
}

}  // namespace
}  // namespace browsertests

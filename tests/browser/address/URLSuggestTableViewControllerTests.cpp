/*
 * Runs the suggestion list against a feed that the test fills: a query goes out, the values of the
 * reply become rows through the address rule, and a picked row is posted as historySelected.
 * Replies come in while the main run loop turns, so the tests ask first and then run the loop
 * until no query is pending or the rows are there. Rows from the feed share one list with the
 * history rows and go after those already in it. On the tablet the same list shows in a popover
 * that depends on the address field being edited.
 */
#include "browser/address/URLSuggestTableViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"
#include "tests/peers/SuggestionFeed.h"
#include "tests/support/Patience.h"

namespace {

using namespace tandor;

class SuggestionControllerTest : public ::testing::Test {
 protected:
  SuggestionControllerTest() {
    platform::RunLoop::main();
    controller->setSuggestionServer(feed.server());
    controller->setSearchURL("http://search.test/?q=");
  }
  // Gives the rows as "title -> address", so that one comparison covers their order, number and
  // both texts.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (const auto& row : controller->suggestCells()) out.push_back(row->webtitle() + " -> " + row->weburl());
    return out;
  }
  // Declared before the controller, so it is destroyed after the fixture has let go of the
  // controller.
  peers::SuggestionFeed feed;
  std::shared_ptr<URLSuggestTableViewController> controller = std::make_shared<URLSuggestTableViewController>();
};

TEST_F(SuggestionControllerTest, RowsFollowTheAddressRuleAfterTheHistoryRows) {
  // The feed knows the query in its escaped form. The reply carries &amp;amp; as markup does, the
  // row's title shows it decoded as &, and the row's search address escapes it again as %26.
  feed.answer("tom%20%26%20jerry", {"news.example.org", "tom &amp; jerry", "https://secure.example"});
  // Put in by hand in place of a history match; the reply has to leave it first in the list.
  controller->suggestCells().push_back(std::make_shared<WebLocationObject>("http://history/", "history", 3));
  controller->getKeywordsSuggestion("tom & jerry");
  ASSERT_TRUE(runUntil([&] { return controller->pendingQueries() == 0; }));
  EXPECT_EQ(rows(),
            (std::vector<std::string>{"history -> http://history/", "news.example.org -> http://news.example.org",
                                      "tom & jerry -> http://search.test/?q=tom%20%26%20jerry",
                                      "https://secure.example -> https://secure.example"}));
  EXPECT_EQ(controller->suggestCells()[1]->frequency(), 1);
}

TEST_F(SuggestionControllerTest, AHeldReplyToAnOlderQueryIsDropped) {
  // This reply is held for 0.3 s, so the query for "ab" is already out when it is due. A row from
  // it would answer a text that is no longer typed. The counter still counts both queries.
  feed.answer("a", {"first"}, 0.3);
  feed.answer("ab", {"second"});
  controller->getKeywordsSuggestion("a");
  controller->getKeywordsSuggestion("ab");
  ASSERT_TRUE(runUntil([&] { return controller->pendingQueries() == 0; }));
  EXPECT_EQ(rows(), std::vector<std::string>{"second -> http://search.test/?q=second"});
  EXPECT_EQ(controller->queryCounter(), 2);
}

TEST_F(SuggestionControllerTest, PickingARowPostsItsTitleAddressAndRowAndHidesTheList) {
  feed.answer("x", {"x.example", "y.example"});
  controller->getKeywordsSuggestion("x");
  ASSERT_TRUE(runUntil([&] { return controller->suggestCells().size() == 2; }));
  platform::Dictionary posted;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "historySelected", [&](const platform::Notification& n) { posted = n.userInfo; });
  // The view is shown first, so that finding it hidden below is the work of the pick.
  controller->view()->setHidden(false);
  controller->tableViewDidSelectRowAtIndexPath(1);
  EXPECT_EQ(posted.at("url").string(), "http://y.example");
  EXPECT_EQ(posted.at("title").string(), "y.example");
  EXPECT_EQ(posted.at("row").intValue(), 1);
  EXPECT_TRUE(controller->view()->isHidden());
  posted.clear();
  // Two rows have the indexes 0 and 1, so 2 is one past the end; posted was cleared, which would
  // let a wrongly sent notification show up.
  controller->tableViewDidSelectRowAtIndexPath(2);
  EXPECT_TRUE(posted.empty());
}

TEST_F(SuggestionControllerTest, ASearchRowShowsOnlyItsWordsAndCountsItsPick) {
  feed.answer("two", {"two words", "two.example"});
  controller->getKeywordsSuggestion("two");
  ASSERT_TRUE(runUntil([&] { return controller->suggestCells().size() == 2; }));
  controller->view();
  platform::TableView& table = *controller->tblView();
  table.reloadData();
  // "two words" has a blank and no dot, which makes it a search: its detail line stays empty
  // although the row has a search address. "two.example" opens as a host and shows where it leads.
  EXPECT_EQ(table.cellForRowAtIndexPath(platform::IndexPath::forRow(0))->detailTextLabel()->text(), "");
  EXPECT_EQ(table.cellForRowAtIndexPath(platform::IndexPath::forRow(1))->detailTextLabel()->text(),
            "http://two.example");

  // Cuts the recorded hits down to "action: label" and skips those that are not events.
  auto events = [] {
    std::vector<std::string> out;
    for (const auto& hit : platform::Analytics::shared().hits()) {
      if (hit.type == "event") out.push_back(hit.fields.at("action").string() + ": " + hit.fields.at("label").string());
    }
    return out;
  };
  platform::Analytics::shared().clear();
  // The address row is picked first to show that it adds no event; both events found after the
  // next pick therefore belong to the search row.
  controller->tableViewDidSelectRowAtIndexPath(1);
  EXPECT_TRUE(events().empty());
  controller->tableViewDidSelectRowAtIndexPath(0);
  EXPECT_EQ(events(), (std::vector<std::string>{"searchstring: two words", "searches: suggest click"}));
}

// On the tablet the list sits in a popover under the address bar: the feed's rows show there,
// in the table, while the address is being edited; a pick takes it away, an answer without
// rows leaves it.
TEST_F(SuggestionControllerTest, OnTheTabletTheFeedsRowsShowInThePopoverWhileTheAddressIsEdited) {
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
  auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 1024, 768));
  window->makeKeyAndVisible();
  auto screen = std::make_shared<platform::View>(window->bounds());
  window->addSubview(screen);
  auto field = std::make_shared<platform::TextField>(platform::Rect(0, 0, 300, 30));
  screen->addSubview(field);
  auto popover = std::make_shared<platform::PopoverController>(controller);
  controller->setSuggestURLPopoverController(popover);
  controller->setBrowserView(screen.get());
  controller->setUrltextfield(field.get());
  // Empties the rows before asking, because a reply is added after the rows already in the list.
  // The result tells whether the reply came in before the wait ran out.
  auto ask = [&](const std::string& text) {
    controller->suggestCells().clear();
    controller->getKeywordsSuggestion(text);
    return runUntil([&] { return controller->pendingQueries() == 0; });
  };
  feed.answer("x", {"x.example", "y.example"});
  feed.answer("none", {});

  ASSERT_TRUE(ask("x"));
  EXPECT_FALSE(popover->isPopoverVisible()) << "not while the address is not being edited";
  // The same query is asked again with one thing changed, the focus, so the focus is what opens
  // the popover.
  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_TRUE(ask("x"));
  ASSERT_TRUE(popover->isPopoverVisible());
  EXPECT_EQ(popover->anchorView(), screen.get());
  platform::TableView& table = *controller->tblView();
  ASSERT_EQ(table.numberOfRowsInSection(0), 2);
  auto cell = table.cellForRowAtIndexPath(platform::IndexPath::forRow(1));
  EXPECT_EQ(cell->textLabel()->text(), "y.example");
  EXPECT_EQ(cell->detailTextLabel()->text(), "http://y.example");
  platform::Dictionary posted;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "historySelected", [&](const platform::Notification& n) { posted = n.userInfo; });
  // The pick goes through the table here, which also covers the way from the table to the
  // controller that the direct calls above leave out.
  table.userSelectRowAtIndexPath(platform::IndexPath::forRow(1));
  EXPECT_EQ(posted.at("url").string(), "http://y.example");
  EXPECT_FALSE(popover->isPopoverVisible());

  // New rows bring the list back; a reply without rows leaves it as it was.
  ASSERT_TRUE(ask("x"));
  ASSERT_TRUE(popover->isPopoverVisible());
  // A pick hides the list's view, so new rows have to show it again as well as open the popover.
  EXPECT_FALSE(controller->view()->isHidden());
  ASSERT_TRUE(ask("none"));
  EXPECT_TRUE(popover->isPopoverVisible());
  // ask() has emptied suggestCells by now, so the 2 is what the table loaded before: a reply
  // without rows does not reload it.
  EXPECT_EQ(table.numberOfRowsInSection(0), 2);
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
}

}  // namespace

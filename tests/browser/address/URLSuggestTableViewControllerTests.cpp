#include "browser/address/URLSuggestTableViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/peers/SuggestionFeed.h"

namespace {

using namespace tandor;

class SuggestionControllerTest : public ::testing::Test {
 protected:
  SuggestionControllerTest() {
    platform::RunLoop::main();
    controller.setSuggestionServer(feed.server());
    controller.setSearchURL("http://search.test/?q=");
  }
  bool runUntil(const std::function<bool()>& predicate) {
    return platform::RunLoop::main().runUntil(predicate, platform::seconds(20));
  }
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (const auto& row : controller.suggestCells()) out.push_back(row->webtitle() + " -> " + row->weburl());
    return out;
  }
  peers::SuggestionFeed feed;
  URLSuggestTableViewController controller;
};

TEST_F(SuggestionControllerTest, RowsFollowTheAddressRuleAfterTheHistoryRows) {
  feed.answer("tom%20%26%20jerry", {"news.example.org", "tom &amp; jerry", "https://secure.example"});
  controller.suggestCells().push_back(std::make_shared<WebLocationObject>("http://history/", "history", 3));
  controller.getKeywordsSuggestion("tom & jerry");
  ASSERT_TRUE(runUntil([&] { return controller.pendingQueries() == 0; }));
  EXPECT_EQ(rows(), (std::vector<std::string>{"history -> http://history/", "news.example.org -> http://news.example.org",
                                              "tom & jerry -> http://search.test/?q=tom%20%26%20jerry",
                                              "https://secure.example -> https://secure.example"}));
  EXPECT_EQ(controller.suggestCells()[1]->frequency(), 1);
}

TEST_F(SuggestionControllerTest, AHeldReplyToAnOlderQueryIsDropped) {
  feed.answer("a", {"first"}, 0.3);
  feed.answer("ab", {"second"});
  controller.getKeywordsSuggestion("a");
  controller.getKeywordsSuggestion("ab");
  ASSERT_TRUE(runUntil([&] { return controller.pendingQueries() == 0; }));
  EXPECT_EQ(rows(), std::vector<std::string>{"second -> http://search.test/?q=second"});
  EXPECT_EQ(controller.queryCounter(), 2);
}

TEST_F(SuggestionControllerTest, PickingARowPostsItsTitleAddressAndRow) {
  feed.answer("x", {"x.example", "y.example"});
  controller.getKeywordsSuggestion("x");
  ASSERT_TRUE(runUntil([&] { return controller.suggestCells().size() == 2; }));
  platform::Dictionary posted;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "historySelected", [&](const platform::Notification& n) { posted = n.userInfo; });
  controller.tableViewDidSelectRowAtIndexPath(1);
  EXPECT_EQ(posted.at("url").string(), "http://y.example");
  EXPECT_EQ(posted.at("title").string(), "y.example");
  EXPECT_EQ(posted.at("row").intValue(), 1);
  posted.clear();
  controller.tableViewDidSelectRowAtIndexPath(2);
  EXPECT_TRUE(posted.empty());
}

}  // namespace

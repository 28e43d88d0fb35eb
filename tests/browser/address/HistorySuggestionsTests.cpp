/*
 * Checks which history rows are offered for a typed text and how an overgrown history is cut, on
 * stores where entry i has i visits, so that a higher number means a higher rank.
 */
#include "browser/address/HistorySuggestions.h"

#include <gtest/gtest.h>

namespace {

using namespace tandor;

// Entry i has the address "http://site<i>.test/" and i visits.
HistoryStore historyOf(int entries) {
  HistoryStore history;
  for (int i = 1; i <= entries; ++i) {
    auto address = "http://site" + std::to_string(i) + ".test/";
    history[address] = std::make_shared<WebLocationObject>(address, "Title " + std::to_string(i), i);
  }
  return history;
}

// With 30 entries the top twenty are sites 30 down to 11, so the matching address of site6 is out
// of reach and site12's title gives the single row.
TEST(HistorySuggestions, OnlyTheTwentyMostVisitedAreExamined) {
  auto history = historyOf(30);
  history["http://site6.test/"]->setWeburl("http://special6.test/");  // 25th most visited
  history["http://site12.test/"]->setWebtitle("special title");       // 19th most visited
  auto rows = historySuggestions(history, "special");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->webtitle(), "special title");
}

TEST(HistorySuggestions, MatchesAreCaseSensitiveAndMostVisitedFirst) {
  auto history = historyOf(5);
  auto rows = historySuggestions(history, "site");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.front()->frequency(), 5);
  EXPECT_TRUE(historySuggestions(history, "SITE").empty());
}

// The cut leaves visits 151 down to 51, which is 101 entries; 150 entries is the largest size left
// alone.
TEST(HistorySuggestions, TrimmingKeepsTheHundredAndOneMostVisitedFromHundredFiftyOneOn) {
  auto full = historyOf(151);
  EXPECT_TRUE(trimHistory(full));
  ASSERT_EQ(full.size(), 101u);
  EXPECT_TRUE(full.count("http://site151.test/"));
  EXPECT_TRUE(full.count("http://site51.test/"));
  EXPECT_FALSE(full.count("http://site50.test/"));

  auto below = historyOf(150);
  EXPECT_FALSE(trimHistory(below));
  EXPECT_EQ(below.size(), 150u);
}

}  // namespace

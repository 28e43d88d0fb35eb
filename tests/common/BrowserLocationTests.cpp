/*
 * Checks how a visited page is packed into a notification's user info and read back. The page
 * travels as an array of address, title and tab id under one key; the first test goes there and
 * back, the second feeds the reader arrays it did not write itself.
 */
#include <gtest/gtest.h>

#include "common/SharedNotifications.h"

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;
using tandor::BrowserLocation;

TEST(BrowserLocation, WhatIsWrittenIsReadBackFieldByField) {
  // The ";" in the address must not split it into two fields.
  const BrowserLocation page{"http://127.0.0.1/a;b", "A title", "7"};
  const Dictionary userInfo = tandor::browserLocationUserInfo(page);
  ASSERT_EQ(userInfo.at(tandor::kBrowserLocationKey).array().size(), 3u);
  auto read = tandor::browserLocationIn(userInfo);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->address, page.address);
  EXPECT_EQ(read->title, page.title);
  EXPECT_EQ(read->tabId, page.tabId);
}

TEST(BrowserLocation, ReportsOfOtherShapesAreReadAsTheBrowserExpects) {
  struct Case {
    const char* what;
    Dictionary userInfo;
    std::optional<std::string> tabId;  // nullopt: no page is read
  };
  // Two fields are enough for a page, with "0" as the missing tab id; a single field is not.
  const Case cases[] = {
      {"no window id names the session's own", {{"browserLocation", Array{Value("u"), Value("t")}}}, "0"},
      {"extra fields are ignored", {{"browserLocation", Array{Value("u"), Value("t"), Value("3"), Value("x")}}}, "3"},
      {"a number is read as its text", {{"browserLocation", Array{Value("u"), Value("t"), Value(4)}}}, "4"},
      {"an address alone names no page", {{"browserLocation", Array{Value("u")}}}, std::nullopt},
      {"not an array", {{"browserLocation", Value("u;t;3")}}, std::nullopt},
      {"no report at all", {{"message", Value("x")}}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto read = tandor::browserLocationIn(c.userInfo);
    // Compared first, so that reading a page where none is expected fails too.
    EXPECT_EQ(read.has_value(), c.tabId.has_value()) << c.what;
    if (read && c.tabId) {
      EXPECT_EQ(read->tabId, *c.tabId) << c.what;
    }
  }
}

}  // namespace

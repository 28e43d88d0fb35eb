/*
 * Archives one entry, copies another and checks what carries over. The visit count survives the
 * archive but starts at 0 in a copy; the history position survives neither and reads -1.
 */
#include "browser/tabs/WebLocationObject.h"

#include <gtest/gtest.h>

namespace {

using tandor::WebLocationObject;

TEST(WebLocationObject, ArchiveKeepsAddressTitleAndVisitsButNotTheHistoryPosition) {
  WebLocationObject entry("http://a/", "A", 7);
  // Any value but -1 will do, so that the -1 after decoding shows the position was dropped.
  entry.setHistoryIndex(3);
  auto bytes = platform::KeyedArchiver::archive(entry).toPlist();
  auto back = platform::KeyedUnarchiver::decode<WebLocationObject>(platform::Value::fromPlist(bytes).value());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->weburl(), "http://a/");
  EXPECT_EQ(back->webtitle(), "A");
  EXPECT_EQ(back->frequency(), 7);
  EXPECT_EQ(back->historyIndex(), -1);
}

TEST(WebLocationObject, CopyForgetsTheVisits) {
  WebLocationObject entry("http://a/", "A", 7);
  entry.setHistoryIndex(2);
  auto copy = entry.copy();
  EXPECT_EQ(copy->weburl(), "http://a/");
  EXPECT_EQ(copy->frequency(), 0);
  EXPECT_EQ(copy->historyIndex(), -1);
}

}  // namespace

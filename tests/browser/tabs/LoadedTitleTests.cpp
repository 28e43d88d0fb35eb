/*
 * Runs showLoadedTitle on tabs whose histories are set by hand and checks which title the current
 * entry ends up with. A page title replaces a waiting title, which is "Loading..." or an empty
 * one; without a page title the entry's address takes that place.
 */
#include "browser/tabs/LoadedTitle.h"

#include <gtest/gtest.h>

namespace {

using tandor::BrowserObject;

TEST(LoadedTitle, AWaitingTitleBecomesThePagesTitleOrItsAddress) {
  struct Case {
    const char* title;      // the current entry's title before the load ended
    const char* pageTitle;  // what the page says ("" without a title, failed or stopped)
    const char* expected;
  } cases[] = {
      {"Loading...", "Page", "Page"},
      {"Loading...", "", "http://b.test/"},
      {"", "", "http://b.test/"},
      {"Given", "Other", "Given"},
  };
  for (const auto& c : cases) {
    BrowserObject tab;
    tab.setBrowserUrlHistory({"http://a.test/", "http://b.test/"});
    tab.setBrowserTitleHistory({"Loading...", c.title});
    tab.setCurrentHistoryIndex(1);
    tandor::showLoadedTitle(tab, c.pageTitle);
    EXPECT_EQ(tab.webtitle(), c.expected) << c.title << " / " << c.pageTitle;
    EXPECT_EQ(tab.browserTitleHistory()[0], "Loading...");  // only the current entry
  }
}

TEST(LoadedTitle, APositionOutsideTheHistoryChangesNothing) {
  BrowserObject tab;
  tab.setBrowserUrlHistory({"http://a.test/"});
  tab.setBrowserTitleHistory({"Loading..."});
  // The history has one entry, so -1 lies just before it and 1 just past it; both must leave the
  // title list as it was.
  for (int position : {-1, 1}) {
    tab.setCurrentHistoryIndex(position);
    tandor::showLoadedTitle(tab, "Page");
    EXPECT_EQ(tab.browserTitleHistory(), std::vector<std::string>{"Loading..."});
  }
}

}  // namespace

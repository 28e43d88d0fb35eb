// The browser's model without any view or window: its lists saved and read back by a new model,
// the visits it counts, and private browsing, which keeps the pages visited off the disk.
#include "browser/model/BrowserModel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace {

using tandor::BrowserModel;
using tandor::BrowserObject;
using tandor::WebLocationObject;

// The tab is marked as shown in a view but belongs to no model until a test appends it.
std::shared_ptr<BrowserObject> tabAt(const std::string& url, const std::string& title) {
  auto tab = BrowserObject::initWithUrlAndTitle(url, title);
  tab->setIsActiveView(true);
  return tab;
}

// Looks in the application's data folder, so a test can tell whether a save reached the disk
// without reading the file.
bool saved(const char* file) { return std::filesystem::exists(platform::AppFolders::dataFilePath(file)); }

class BrowserModelTest : public ::testing::Test {
 protected:
  BrowserModelTest() { platform::RunLoop::main(); }

  // Declared before the model, so the temporary home is in place when the model is built and is
  // still there while the model is destroyed.
  testsupport::TempHome home;
  BrowserModel model;
};

// The tabs reach the disk here without a direct call to archiveWebViews.
TEST_F(BrowserModelTest, ANewModelReadsBackTheTabsHistoryAndBookmarksSaved) {
  model.tabs().append(tabAt("http://tab.test/", "tab"));
  model.bookmarks().push_back(std::make_shared<WebLocationObject>("http://mark.test/", "mark"));
  model.recordVisit(*model.tabs().tabs()[0], "");
  model.archiveBookmark();
  // The history save has to be finished before the second model reads, or that model could find no
  // file or an older one.
  ASSERT_TRUE(model.finishSavingHistory());

  BrowserModel next;
  ASSERT_TRUE(next.restoreTabs());
  ASSERT_TRUE(next.restoreBookmarks());
  next.restoreHistory();
  ASSERT_EQ(next.tabs().size(), 1u);
  EXPECT_EQ(next.tabs().tabs()[0]->weburl(), "http://tab.test/");
  ASSERT_EQ(next.bookmarks().size(), 1u);
  EXPECT_EQ(next.bookmarks()[0]->webtitle(), "mark");
  // The history may arrive after restoreHistory has returned, so the test runs the loop until the
  // entry is there; only then can at() be called without throwing.
  ASSERT_TRUE(testsupport::runUntil([&] { return next.history().count("http://tab.test/") == 1; }));
  EXPECT_EQ(next.history().at("http://tab.test/")->webtitle(), "tab");
}

// The result of restoreTabs tells whether the model has tabs afterwards, not whether a file was
// read: it is false with nothing saved, and true once a tab is held, though there is still no
// file.
TEST_F(BrowserModelTest, NothingSavedMeansNoTabsAndAFirstUse) {
  EXPECT_FALSE(model.restoreTabs());
  EXPECT_FALSE(model.restoreBookmarks());
  model.restoreHistory();
  EXPECT_TRUE(model.history().empty());
  // Tabs the model holds already are kept: a second set-up reads no file over them.
  model.tabs().append(tabAt("http://kept.test/", "kept"));
  EXPECT_TRUE(model.restoreTabs());
  EXPECT_EQ(model.tabs().tabs()[0]->weburl(), "http://kept.test/");
}

TEST_F(BrowserModelTest, VisitsCountUpLeaveTheSearchOutAndKeepTheStoreWithinItsBound) {
  const std::string search = "http://search.test/?q=";
  struct Visit {
    std::string url;
    int frequency;  // of its entry afterwards; -1: no entry
  };
  // A page's first visit stores frequency 0 and its second raises it to 1. An address that begins
  // with the search address gets no entry.
  for (const auto& v :
       std::vector<Visit>{{"http://a.test/", 0}, {"http://a.test/", 1}, {search + "cats", -1}, {"", -1}}) {
    SCOPED_TRACE(v.url);
    model.recordVisit(*tabAt(v.url, "page"), search);
    auto entry = model.history().find(v.url);
    EXPECT_EQ(entry == model.history().end() ? -1 : entry->second->frequency(), v.frequency);
  }
  // Fills the store to one entry below the threshold, counting the a.test entry from above, so
  // that the next new page triggers the trim. The fillers have frequency 5, and the new page
  // enters with 0, so it is among the first to be dropped.
  for (int i = 0; model.history().size() < tandor::kHistoryTrimThreshold - 1; ++i) {
    std::string url = "http://often.test/" + std::to_string(i);
    model.history()[url] = std::make_shared<WebLocationObject>(url, "often", 5);
  }
  model.recordVisit(*tabAt("http://last.test/", "last"), search);
  EXPECT_EQ(model.history().size(), tandor::kHistoryKeptEntries);
  EXPECT_FALSE(model.history().count("http://last.test/")) << "a new entry is the least visited";
  // Waits for the save, so that the file read next holds the trimmed history and not an earlier
  // state.
  ASSERT_TRUE(model.finishSavingHistory());
  auto stored =
      platform::KeyedUnarchiver::unarchiveRootObjectFromFile(platform::AppFolders::dataFilePath(tandor::kHistoryFile));
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)[tandor::kHistoryKey].dictionary().size(), tandor::kHistoryKeptEntries);
}

// The visit is kept out of the history in memory as well, not just off the disk. The same
// archiveWebViews call is made again with the mode off, which shows that the mode was what held
// the file back.
TEST_F(BrowserModelTest, PrivateBrowsingKeepsThePagesVisitedOffTheDisk) {
  model.setPrivateBrowsing(true);
  model.tabs().append(tabAt("http://private.test/", "private"));
  model.recordVisit(*model.tabs().tabs()[0], "");
  model.archiveWebViews();
  EXPECT_TRUE(model.history().empty());
  EXPECT_FALSE(saved(tandor::kWebViewsFile));
  model.setPrivateBrowsing(false);
  model.archiveWebViews();
  EXPECT_TRUE(saved(tandor::kWebViewsFile));
}

TEST_F(BrowserModelTest, ClearingTheHistoryEmptiesItsFileToo) {
  model.recordVisit(*tabAt("http://gone.test/", "gone"), "");
  // Clearing comes before the wait, so the save that is waited for includes the emptied history.
  model.clearHistory();
  ASSERT_TRUE(model.finishSavingHistory());
  BrowserModel next;
  next.restoreHistory();
  EXPECT_TRUE(next.history().empty());
  EXPECT_TRUE(model.history().empty());
}

}  // namespace

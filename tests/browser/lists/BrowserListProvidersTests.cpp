/*
 * Checks the two providers that feed the browser's lists: a tab's history, which is read only, and
 * the open tabs, which can be edited. The tabs provider reorders the shared model directly, but
 * adding, deleting and closing only post notifications. The tests therefore compare both the rows
 * and the recorded posts, in order.
 */
#include <gtest/gtest.h>

#include "browser/lists/SimpleTableViewController.h"
#include "browser/lists/TabViewsProvider.h"
#include "browser/lists/WebHistoryProvider.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"

namespace {

using namespace tandor;

// The names (and "deleteindex" values) of the notifications posted while it lives.
struct PostedNotifications {
  // The observers capture this, so the object must stay where it was built. Posts under other
  // names go unseen, so an empty list speaks for these five names only.
  PostedNotifications() {
    for (const char* name : {kWebpagesAddedNotification, kWebpagesDeletedNotification, kWebpagesRowChangedNotification,
                             ListProviderUpdateNotification, kCancelBookmarkNotification}) {
      tokens.push_back(
          platform::NotificationCenter::defaultCenter().addObserver(name, [this](const platform::Notification& n) {
            names.push_back(n.name);
            // Only posts that carry the key add an entry, so deleteIndexes does not run parallel
            // to names.
            if (auto it = n.userInfo.find(kDeleteIndexKey); it != n.userInfo.end())
              deleteIndexes.push_back(it->second.intValue());
          }));
    }
  }
  std::vector<platform::ObserverToken> tokens;
  std::vector<std::string> names;
  std::vector<int> deleteIndexes;
};

// Joins each row's text with the index stored in it, as in "C@2", so one comparison covers both
// the order of the rows and the positions they carry.
std::vector<std::string> descriptions(const std::vector<std::shared_ptr<ListItem>>& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row->description() + "@" + std::to_string(row->listIndex()));
  return out;
}

// The url and title histories pair up by position. Rows come out reversed but keep their original
// index, so the newest page, C, is the first row with index 2.
TEST(WebHistoryProvider, ListsTheTabsHistoryNewestFirstWithItsPositions) {
  auto tab = std::make_shared<BrowserObject>("http://a/", "A");
  tab->setBrowserUrlHistory({"http://a/", "http://b/", "http://c/"});
  tab->setBrowserTitleHistory({"A", "B", "C"});
  auto provider = std::make_shared<WebHistoryProvider>(tab);
  auto rows = provider->getItems();
  EXPECT_EQ(descriptions(rows), (std::vector<std::string>{"C@2", "B@1", "A@0"}));
  EXPECT_EQ(rows[1]->parentListProvider(), provider);
  EXPECT_FALSE(provider->canEdit() || provider->canDelete() || provider->canReorder() || provider->canAdd());

  platform::TableViewCell cell(platform::TableViewCellStyle::Subtitle, "cell");
  provider->decorateItemCellItem(cell, *rows[1]);
  EXPECT_EQ(cell.detailTextLabel()->text(), "http://b/");
}

class TabViewsProviderTest : public ::testing::Test {
 protected:
  TabViewsProviderTest() {
    for (const char* name : {"one", "two", "three"}) {
      tabs.append(std::make_shared<BrowserObject>(std::string("http://") + name + "/", name));
    }
    provider = std::make_shared<TabViewsProvider>(&tabs);
  }
  // Declared before the provider, which holds a pointer to it, so it is destroyed after the
  // provider.
  tandor::TabsModel tabs;
  std::shared_ptr<TabViewsProvider> provider;
  PostedNotifications posted;
};

TEST_F(TabViewsProviderTest, ListsTheTabsInOrder) {
  EXPECT_EQ(descriptions(provider->getItems()), (std::vector<std::string>{"one@0", "two@1", "three@2"}));
  EXPECT_TRUE(provider->canEdit() && provider->canDelete() && provider->canReorder() && provider->canAdd());
}

// Two notifications are posted but just one carries an index, and the model still has its three
// tabs: removal is left to whoever observes the request.
TEST_F(TabViewsProviderTest, DeletingAsksTheScreenAndRemovesNothingItself) {
  provider->deleteItemAtIndex(1);
  EXPECT_EQ(posted.names, (std::vector<std::string>{"webpagesDeleted", "ListProviderUpdateNotification"}));
  EXPECT_EQ(posted.deleteIndexes, std::vector<int>{1});
  EXPECT_EQ(tabs.size(), 3u);
}

// Keeping the pointer from before the move shows that the same tab object changed place, not a
// copy. The rows fetched afterwards are numbered by the new order.
TEST_F(TabViewsProviderTest, DraggingReordersTheScreensOwnArray) {
  auto third = tabs.tabs()[2];
  provider->moveItemAtIndexToAtIndex(2, provider, 0);
  EXPECT_EQ(tabs.tabs()[0], third);
  EXPECT_EQ(descriptions(provider->getItems()), (std::vector<std::string>{"three@0", "one@1", "two@2"}));
  EXPECT_EQ(posted.names, (std::vector<std::string>{"webpagesRowChanged", "ListProviderUpdateNotification"}));
}

// With three tabs the valid positions are 0 to 2, so -1 and 3 are tried as source and as
// destination. A refused move must not post either. The first std::pair gives its type to the
// braced ones after it.
TEST_F(TabViewsProviderTest, MovesOutsideTheTabsDoNothing) {
  for (auto [from, to] : {std::pair{0, -1}, {3, 0}, {-1, 0}, {0, 3}})
    provider->moveItemAtIndexToAtIndex(from, provider, to);
  EXPECT_EQ(descriptions(provider->getItems()), (std::vector<std::string>{"one@0", "two@1", "three@2"}));
  EXPECT_TRUE(posted.names.empty());
}

TEST_F(TabViewsProviderTest, AddAndCloseAskTheScreen) {
  provider->addItemToList();
  provider->closeListSelected();
  EXPECT_EQ(posted.names,
            (std::vector<std::string>{"webpagesAdded", "ListProviderUpdateNotification", "cancelBookmark"}));
}

}  // namespace

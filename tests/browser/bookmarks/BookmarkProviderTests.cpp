/*
 * Exercises the bookmark list over stored files in a temporary home. The store is one flat,
 * ordered list in which each entry names the folder it lies in by path: "/" is the top, "//News" a
 * folder in it, "//News/Sports" a folder inside that. A provider shows the entries of one path. At
 * the top it puts Current Tabs and History first, so the stored rows begin at 2, while inside a
 * folder they begin at 0. A move to another folder is only noted at first and is carried out by
 * the next refresh.
 */
#include <gtest/gtest.h>

#include "browser/bookmarks/BookmarkProvider.h"
#include "browser/bookmarks/BookmarkStore.h"
#include "browser/lists/TabViewsProvider.h"
#include "browser/lists/WebHistoryProvider.h"
#include "browser/tabs/WebLocationObject.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableViewCell.h"
#include "tests/support/TempHome.h"

namespace {

using namespace tandor;

// Each test starts a fresh installation: empty documents folder and defaults.
class BookmarkProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shown alerts outlive a test, so an earlier message could otherwise pass for one raised here.
    platform::AlertView::clearShownAlerts();
    tabs.append(tab);
  }

  // A top-level provider over the stored tree, as the browser screen opens it.
  std::shared_ptr<BookmarkProvider> top(const std::string& path = kBookmarkRootPath) {
    auto page = std::make_shared<BookmarkData>(std::string("http://page.test/"), "Page", false, kBookmarkRootPath);
    // Each call makes a new provider that has just read the store, so calling top() after a change
    // shows what was written and not what an older provider remembers.
    auto provider = std::make_shared<BookmarkProvider>(path, page, tab, &tabs);
    provider->refresh();
    return provider;
  }

  // Stores exactly these entries (the defaults already seeded).
  static void store(const BookmarkEntries& entries) {
    // With the defaults marked as seeded, the four of them are not added, and the rows a test
    // counts are just its own entries.
    platform::UserDefaults::standard().setString(kDefaultBookmarksKey, "yes");
    BookmarkStore::archiveBookmark(entries);
  }
  static std::shared_ptr<BookmarkData> bookmark(const std::string& title, const std::string& path) {
    return std::make_shared<BookmarkData>("http://" + title + ".test/", title, false, path);
  }
  // A folder has no address. The path is that of the folder it lies in, not its own: Sports inside
  // News gets "//News", and its contents get "//News/Sports".
  static std::shared_ptr<BookmarkData> folder(const std::string& title, const std::string& path) {
    return std::make_shared<BookmarkData>(std::nullopt, title, true, path);
  }
  // "title@path" of every stored entry, in order.
  static std::vector<std::string> stored() {
    std::vector<std::string> out;
    for (const auto& entry : BookmarkStore::loadBookmarks()) out.push_back(entry->title() + "@" + entry->folderpath());
    return out;
  }
  static std::vector<std::string> titles(const std::vector<std::shared_ptr<ListItem>>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row->description());
    return out;
  }
  static std::string lastAlertMessage() {
    auto alert = platform::AlertView::lastShownAlert();
    return alert ? alert->message() : "";
  }

  testsupport::TempHome home;
  std::shared_ptr<BrowserObject> tab = std::make_shared<BrowserObject>("http://page.test/", "Page");
  tandor::TabsModel tabs;
};

TEST_F(BookmarkProviderTest, FirstRunSeedsTheDefaultsOnceAndTheExtraFoldersComeFirst) {
  auto provider = top();
  auto rows = provider->getItems();
  // Two extra folders and four default bookmarks.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(titles(rows), (std::vector<std::string>{"Current Tabs", "History", "Vantor Tips", "Vantor Browser Tutorial",
                                                    "Search", "Shop Example"}));
  EXPECT_TRUE(dynamic_cast<TabViewsProvider*>(rows[0]->subListProvider().get()));
  EXPECT_TRUE(dynamic_cast<WebHistoryProvider*>(rows[1]->subListProvider().get()));
  // The extra folders are not in the store and carry the index -1; the third row is the first
  // stored entry and has index 0.
  EXPECT_EQ(rows[0]->listIndex(), -1);
  EXPECT_EQ(rows[2]->listIndex(), 0);
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey(kDefaultBookmarksKey), "yes");

  // Row 2 is deleted four times because the next bookmark moves up into it each time. An emptied
  // list is not seeded again: the mark in the defaults decides, not the number of entries.
  for (int i = 0; i < 4; ++i) provider->deleteItemAtIndex(2);
  EXPECT_TRUE(stored().empty());
  EXPECT_EQ(titles(top()->getItems()), (std::vector<std::string>{"Current Tabs", "History"}));
}

TEST_F(BookmarkProviderTest, TheOlderListIsImportedOnceAfterTheDefaults) {
  // Builds the older file: each location is archived by itself, and the array of them sits under
  // "bookmarks".
  platform::Array old;
  for (const char* name : {"one", "two", "three"}) {
    old.push_back(platform::KeyedArchiver::archive(WebLocationObject(std::string("http://") + name + ".test/", name)));
  }
  platform::KeyedArchiver::archiveRootObjectToFile(platform::Value(platform::Dictionary{{"bookmarks", old}}),
                                                   platform::AppFolders::documents() / "bookmark.plist");
  // The first provider imports; a second one follows to show that it does not import again. Four
  // defaults and three old entries make 7, with the old ones at 4 to 6 in the top folder.
  top();
  auto second = top()->bookmarkData();
  ASSERT_EQ(second.size(), 7u);
  EXPECT_EQ(second[4]->title(), "one");
  EXPECT_EQ(second[6]->url(), "http://three.test/");
  EXPECT_EQ(second[6]->folderpath(), "/");
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey(kImportOldBookmarkKey), "yes");
}

TEST_F(BookmarkProviderTest, TheExtraFoldersCannotBeRenamedDeletedOrMoved) {
  store({bookmark("a", "/"), folder("News", "/")});
  auto provider = top();
  auto before = stored();
  // Rows 0 and 1 are the extra folders; "a" and News follow at 2 and 3.
  provider->renameItemAtIndex("Renamed", 0);
  provider->deleteItemAtIndex(1);
  EXPECT_EQ(stored(), before);
  auto news = top("//News");
  provider->moveItemAtIndexToAtIndex(1, news, -1);
  EXPECT_EQ(lastAlertMessage(), kCannotMoveListsMessage);
  // A drag onto an extra folder's row moves nothing either.
  provider->moveItemAtIndexToAtIndex(2, provider, 0);
  EXPECT_EQ(stored(), before);
}

TEST_F(BookmarkProviderTest, DuplicateFolderNamesAreRefusedOnlyWithinOneFolder) {
  store({});
  auto provider = top();
  provider->createFolder("News");
  provider->createFolder("News");
  EXPECT_EQ(lastAlertMessage(), kFolderExistsMessage);
  // The same name is free one level down, since only entries with the same path count as
  // neighbours: one News lies in "/", the other in "//News".
  top("//News")->createFolder("News");
  EXPECT_EQ(stored(), (std::vector<std::string>{"News@/", "News@//News"}));
}

TEST_F(BookmarkProviderTest, RenamingAFolderTakesItsWholeSubtreeButNotASiblingOfSimilarName) {
  store({folder("News", "/"), bookmark("a", "//News"), folder("Sports", "//News"), bookmark("b", "//News/Sports"),
         folder("NewsPaper", "/"), bookmark("c", "//NewsPaper")});
  // Row 2 is News. Its contents find it through their paths, so these must change with the name,
  // at every depth: "//News/Sports" becomes "//Headlines/Sports". "//NewsPaper" begins with the
  // same letters but is another folder, so a plain prefix match would damage it.
  top()->renameItemAtIndex("Headlines", 2);
  EXPECT_EQ(stored(), (std::vector<std::string>{"Headlines@/", "a@//Headlines", "Sports@//Headlines",
                                                "b@//Headlines/Sports", "NewsPaper@/", "c@//NewsPaper"}));
}

TEST_F(BookmarkProviderTest, RenamingAFolderOntoASiblingsNameIsRefused) {
  store({folder("News", "/"), bookmark("a", "//News"), folder("Sports", "/"), bookmark("b", "//Sports")});
  auto before = stored();
  // A folder's path is built from its name, so two folders called Sports in "/" would share
  // "//Sports", and their contents could not be told apart any more.
  top()->renameItemAtIndex("Sports", 2);
  EXPECT_EQ(lastAlertMessage(), kFolderExistsMessage);
  EXPECT_EQ(stored(), before);
}

TEST_F(BookmarkProviderTest, DeletingAFolderRemovesEverythingBelowIt) {
  store({folder("News", "/"), bookmark("a", "//News"), folder("Sports", "//News"), bookmark("b", "//News/Sports"),
         folder("NewsPaper", "/"), bookmark("c", "//NewsPaper")});
  // Entries below the folder go too, here two levels deep, since their paths would lead to a
  // folder that no longer exists. NewsPaper is kept by the same rule as in renaming.
  top()->deleteItemAtIndex(2);
  EXPECT_EQ(stored(), (std::vector<std::string>{"NewsPaper@/", "c@//NewsPaper"}));
}

TEST_F(BookmarkProviderTest, MovedBookmarksReachTheirFolderAtTheNextRefresh) {
  store({folder("News", "/"), bookmark("a", "/"), bookmark("b", "/"), bookmark("c", "/")});
  auto provider = top();
  auto news = top("//News");
  provider->moveItemAtIndexToAtIndex(3, news, -1);
  // Row 4 is "b" because "a", though already marked for News, still holds row 3. After a refresh
  // in between, "b" would be at 3.
  provider->moveItemAtIndexToAtIndex(4, news, -1);
  // Pending: still in place until a refresh.
  EXPECT_EQ(stored(), (std::vector<std::string>{"News@/", "a@/", "b@/", "c@/"}));
  provider->refresh();
  EXPECT_EQ(titles(provider->getItems()), (std::vector<std::string>{"Current Tabs", "History", "News", "c"}));
  EXPECT_EQ(titles(top("//News")->getItems()), (std::vector<std::string>{"a", "b"}));
  // Folders do not move.
  provider->moveItemAtIndexToAtIndex(2, news, -1);
  EXPECT_EQ(lastAlertMessage(), "Moving folder News is not supported at this time.");
}

TEST_F(BookmarkProviderTest, DraggingTheFirstBookmarkToTheLastPlace) {
  store({folder("F", "/"), bookmark("one", "//F"), bookmark("two", "//F"), bookmark("three", "//F")});
  auto inside = top("//F");
  // Row 0 is "one", as a folder's list has no extra rows. The target 2 is the place in the
  // finished order: one, two, three becomes two, three, one.
  inside->moveItemAtIndexToAtIndex(0, inside, 2);
  EXPECT_EQ(titles(top("//F")->getItems()), (std::vector<std::string>{"two", "three", "one"}));
}

TEST_F(BookmarkProviderTest, AddingThePageTwiceKeepsTwoEntries) {
  store({folder("F", "/")});
  auto provider = top();
  provider->addItemToBookmark("First");
  top("//F")->addItemToBookmark("Second");
  // Without a title no entry is added, so the page stays with the two made before, one in each
  // folder.
  provider->addItemToBookmark(std::nullopt);
  EXPECT_EQ(stored(), (std::vector<std::string>{"F@/", "First@/", "Second@//F"}));
}

TEST_F(BookmarkProviderTest, StoredChangesAreAnnounced) {
  store({});
  int updates = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      ListProviderUpdateNotification, [&](const platform::Notification&) { ++updates; });
  auto provider = top();
  provider->createFolder("F");
  provider->addItemToBookmark("Page");
  // Row 3 is the new bookmark, after the extra folders and F. The folder and the bookmark announce
  // one change each; the move is still pending and announces none, which leaves 2.
  provider->moveItemAtIndexToAtIndex(3, top("//F"), -1);
  EXPECT_EQ(updates, 2);
}

TEST_F(BookmarkProviderTest, TheExtraFoldersShowTheirPictures) {
  store({bookmark("a", "/")});
  auto provider = top();
  auto rows = provider->getItems();
  std::vector<std::string> images;
  for (const auto& row : rows) {
    // A new cell for each row, so that a picture cannot be left over from the row before.
    platform::TableViewCell cell;
    provider->decorateItemCellItem(cell, *row);
    auto image = cell.imageView() ? cell.imageView()->image() : nullptr;
    images.push_back(image ? image->name() : "");
  }
  EXPECT_EQ(images, (std::vector<std::string>{"copy_24.png", "document_24.png", ""}));
}

TEST(BookmarkDataArchive, KeepsEveryFieldAndTheStoreSurvivesAGarbledFile) {
  testsupport::TempHome home;
  BookmarkData entry(std::string("http://x.test/"), "X", false, "//F");
  // The two paths differ, so that an archive mixing up the fields would show.
  entry.setMovedfolderpath("//G");
  auto back = platform::KeyedUnarchiver::decode<BookmarkData>(platform::KeyedArchiver::archive(entry));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->url(), "http://x.test/");
  EXPECT_EQ(back->folderpath(), "//F");
  EXPECT_EQ(back->movedfolderpath(), "//G");
  EXPECT_FALSE(back->folder());

  std::FILE* garbled = std::fopen((platform::AppFolders::documents() / kBookmarkStoreFile).c_str(), "w");
  std::fputs("not an archive", garbled);
  std::fclose(garbled);
  // A file that cannot be read counts as an empty store. Nothing has been seeded in this fresh
  // home, so the load gives the four defaults.
  EXPECT_EQ(BookmarkStore::loadBookmarks().size(), 4u);
}

}  // namespace

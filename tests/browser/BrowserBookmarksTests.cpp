// The browser screen's bookmarks: the bookmark list over the screen (phone) or in its popover
// (tablet), a picked bookmark loading in the active tab, and the older list's alerts.
#include "browser/bookmarks/BookmarkStore.h"
#include "tests/browser/BrowserScreenFixture.h"

namespace browsertests {
namespace {

using BookmarksTest = BrowserScreenTest;

// The setting and the archived bookmark are both in place before the screen opens, so the list has
// exactly one bookmark. It follows the two fixed rows, which makes it row 2 of 3.
TEST_F(BookmarksTest, APickedBookmarkLoadsInTheActiveTabAndClosesTheList) {
  defaults().setString(tandor::kDefaultBookmarksKey, "yes");
  tandor::BookmarkStore::archiveBookmark(
      {std::make_shared<tandor::BookmarkData>(page("marked"), "Marked", false, tandor::kBookmarkRootPath)});
  auto& screen = open();
  auto tab = screen.activeBrowserObject();
  // Waits for the home page first, so that its late finish cannot be mixed up with the load of the
  // picked bookmark.
  ASSERT_TRUE(waitForTitle(*tab, "Home"));

  screen.displayNewWebPageButtonPressed(true);
  auto list = screen.bookmarkList();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->view()->superview(), screen.view().get());
  EXPECT_EQ(list->rootName(), "Bookmarks");
  auto* table = list->currentListTable();
  ASSERT_TRUE(table);
  ASSERT_EQ(list->tableViewNumberOfRowsInSection(*table, 0), 3);  // the tabs, the history, the bookmark
  list->tableViewDidSelectRowAtIndexPath(*table, {0, 2});
  EXPECT_EQ(list->view()->superview(), nullptr);
  EXPECT_TRUE(waitForTitle(*tab, "marked"));
}

// The popover opens with the active tab's address ready as the current bookmark data. The cancel
// notification closes it, and this is checked directly after the post, with no wait.
TEST_F(BookmarksTest, TheTabletShowsTheListInAPopoverFromTheBookmarkButton) {
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
  auto& screen = open();
  screen.addNewWebPageButtonPressed();
  auto popover = screen.webpageMgmtPopoverController();
  ASSERT_TRUE(popover);
  EXPECT_TRUE(popover->isPopoverVisible());
  EXPECT_EQ(popover->popoverContentSize().width, 600);
  EXPECT_EQ(popover->popoverContentSize().height, 500);
  EXPECT_EQ(screen.bookmarkProvider()->currentBookmarkData()->url(), screen.activeBrowserObject()->weburl());
  platform::NotificationCenter::defaultCenter().post("cancelBookmark");
  EXPECT_FALSE(popover->isPopoverVisible());
}

TEST_F(BookmarksTest, TheOlderListAsksForATitleAndRefusesDuplicates) {
  auto& screen = open();
  auto tab = screen.activeBrowserObject();
  ASSERT_TRUE(waitForTitle(*tab, "Home"));
  screen.addBookMark();
  // The prompt is kept in its own pointer because answering it shows a second alert, which then
  // becomes the last one shown. Button 1 adds the bookmark under the typed title; button 0
  // cancels.
  auto prompt = platform::AlertView::lastShownAlert();
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->title(), "Bookmark Title");
  EXPECT_EQ(prompt->tag(), 10);
  auto* field = prompt->textFieldAtIndex(0);
  ASSERT_TRUE(field);
  EXPECT_EQ(field->tag(), 10);
  field->setText("My home");
  prompt->answer(1);
  ASSERT_EQ(model().bookmarks().size(), 1u);
  EXPECT_EQ(model().bookmarks()[0]->webtitle(), "My home");
  EXPECT_EQ(model().bookmarks()[0]->weburl(), home());
  EXPECT_EQ(platform::AlertView::lastShownAlert()->message(), "The bookmark for My home has been added.");

  // The page is still the same, and the refusal comes at once, before any title is asked for. A
  // different title would therefore not get round it.
  screen.addBookMark();
  EXPECT_EQ(platform::AlertView::lastShownAlert()->title(), "Duplicate Bookmark");
  EXPECT_EQ(model().bookmarks().size(), 1u);

  // Cancel adds nothing.
  tab->content()->loadRequest(page("other"));
  // A page not bookmarked yet is needed here: on the home page the duplicate alert would appear
  // instead of the prompt to cancel.
  ASSERT_TRUE(waitForTitle(*tab, "other"));
  screen.addBookMark();
  platform::AlertView::lastShownAlert()->answer(0);
  EXPECT_EQ(model().bookmarks().size(), 1u);
}

// The list has one bookmark, so index 3 is outside it and index 0 is valid. The first must leave
// the tab alone and the second must load the page.
TEST_F(BookmarksTest, SelectingAnEntryOfTheOlderListOutsideItIsIgnored) {
  auto& screen = open();
  auto tab = screen.activeBrowserObject();
  ASSERT_TRUE(waitForTitle(*tab, "Home"));
  // Gives the tab the address and title to be bookmarked without loading the page.
  tab->updateLocationWithUrlAndTitle(page("saved"), std::string("saved"));
  screen.addBookmarkWithTitle("saved");
  // A copy, taken so that the history can be compared after the ignored selection.
  auto before = tab->browserUrlHistory();
  screen.simpleTableViewController()->setBookmarkselected(3);
  screen.selectBookMark();
  EXPECT_EQ(tab->browserUrlHistory(), before);

  screen.simpleTableViewController()->setBookmarkselected(0);
  // The valid selection goes through the notification, which shows that it leads to the same
  // action as the direct call above.
  platform::NotificationCenter::defaultCenter().post("bookmarkSelected");
  EXPECT_TRUE(waitForTitle(*tab, "saved"));
}

}  // namespace
}  // namespace browsertests

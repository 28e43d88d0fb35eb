/*
 * Drives playlists through the file manager's screens: creating them by prompt, filling them
 * through the chooser popover and playing from an entry. Taps go to list rows found by title, and
 * the results are read from the playlist providers, the player and the files under .playlists.
 * Adding needs a selected item first, then an open chooser, then a tap on a playlist. A successful
 * add closes the popover, while a refused one leaves it open.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "cloud/shared/CloudAnnouncements.h"
#include "common/TextPrompt.h"
#include "files/playlists/PlayListsChooserProvider.h"
#include "platform/foundation/RunLoop.h"
#include "tests/filemanager/FileManagerFixture.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/TapAt.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class FileManagerPlaylistTest : public testing::FileManagerFixture {
 protected:
  // Searches the root provider's items and uses the index as a table row, so it fits only while
  // the list shows its root level. A missing title records a failure but does not stop the test,
  // and the caller goes on with -1.
  static int rowOf(ListController& list, const std::string& title) {
    auto rows = list.rootProvider()->getItems();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i]->description() == title) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no row " << title;
    return -1;
  }
  static void tap(ListController& list, const std::string& title) {
    list.currentListTable()->userSelectRowAtIndexPath(platform::IndexPath::forRow(rowOf(list, title)));
  }
  static Names titles(IListProvider& provider) {
    Names out;
    for (const auto& row : provider.getItems()) out.push_back(row->description());
    return out;
  }
  // Looked up afresh on each call. The player test compares the result by pointer, so it relies on
  // the same object coming back for the same name.
  std::shared_ptr<PlaylistProvider> favorites() { return manager->playLists()->playlistNamed("Favorites"); }
};

TEST_F(FileManagerPlaylistTest, FavoritesExistsAndNewPlaylistsComeFromThePrompt) {
  showFileManager();
  // Checked before the Playlists tab is opened: showing the file manager is enough to have the
  // Favorites file.
  EXPECT_TRUE(fs::exists(documents / ".playlists/Favorites"));
  manager->showTab(FileManager::kTabPlaylists);
  ASSERT_TRUE(manager->playlistList());
  EXPECT_EQ(titles(*manager->playLists()), Names{"Favorites"});

  // Only the first name may produce a playlist. Taken as a path, "../escape" under .playlists
  // would end up as "escape" in Documents, which is why that place is checked at the end. The
  // empty name must add no row.
  for (const char* name : {"Road trip", "../escape", ""}) {
    platform::BarButtonItem button;
    manager->actionSelectedActionItemFromController(button, "New", nullptr, *manager->playlistList());
    // The cast gives null if something other than the text prompt is presented, and the assertion
    // then stops the test before the pointer is used.
    auto* prompt = dynamic_cast<TextPrompt*>(manager->presentedViewController());
    ASSERT_TRUE(prompt);
    EXPECT_EQ(prompt->promptText(), "Enter the name of new playlist:");
    prompt->textControl()->setText(name);
    prompt->okaySelected();
  }
  EXPECT_EQ(titles(*manager->playLists()), (Names{"Favorites", "Road trip"}));
  EXPECT_TRUE(fs::exists(documents / ".playlists/Road trip"));
  EXPECT_FALSE(fs::exists(documents / "escape"));
}

TEST_F(FileManagerPlaylistTest, AddToPlaylistAddsTheMarkedFilesAndFoldersThroughTheChooser) {
  fs::create_directories(documents / "Album");
  testsupport::writeBytes(documents / "a.mp3", "a");
  testsupport::writeBytes(documents / "Album/b.mp3", "b");
  testsupport::writeBytes(documents / "Album/c.mp3", "c");
  showFileManager();
  manager->showTab(FileManager::kTabDocuments);
  auto files = manager->fileList();
  platform::BarButtonItem button;
  // With no item passed and no row marked, the action must not open a chooser at all.
  manager->actionSelectedActionItemFromController(button, "Add to Playlist", nullptr, *files);
  EXPECT_FALSE(manager->playlistChooser()) << "nothing selected";

  // In edit mode the taps mark rows; outside it, a tap on Album or a.mp3 would open them.
  files->editSelected();
  tap(*files, "Album");
  tap(*files, "a.mp3");
  manager->actionSelectedActionItemFromController(button, "Add to Playlist", files->selectedItem(), *files);
  auto chooser = manager->playlistChooser();
  ASSERT_TRUE(chooser);
  ASSERT_TRUE(manager->tempPopover());
  EXPECT_TRUE(manager->tempPopover()->isPopoverVisible());
  EXPECT_EQ(chooser->rootName(), "Choose playlist to add to");
  // Asking for the view builds it, so the chooser has a table before the tap.
  chooser->view();
  tap(*chooser, "Favorites");
  // The folder's files in its listing order, then the file marked after it.
  Names added = favorites()->itemList();
  // The size must be certain before the third entry is read and the first two are sorted.
  ASSERT_EQ(added.size(), 3u);
  EXPECT_EQ(added[2], "a.mp3");
  // Only the two album files are sorted, since their listing order is not fixed. The place of
  // a.mp3 after them is checked before this and stays untouched.
  std::sort(added.begin(), added.begin() + 2);
  EXPECT_EQ(added, (Names{"Album/b.mp3", "Album/c.mp3", "a.mp3"}));
  // Reads the playlist again from its file, which shows that the additions were saved.
  EXPECT_EQ(PlaylistProvider::createPlaylist((documents / ".playlists/Favorites").string())->itemList().size(), 3u);
  EXPECT_FALSE(manager->tempPopover()->isPopoverVisible());
}

TEST_F(FileManagerPlaylistTest, TappingAnEntryPlaysThePlaylistFromThereAndTheChooserRefusesRemoteItems) {
  showFileManager();
  // The test makes no "gone" folder, so choosing an entry must work by path alone. Entries are
  // relative to Documents: "gone/second.mp3" becomes that path below the Documents folder.
  favorites()->addItemAtIndex("gone/first.mp3", 0);
  favorites()->addItemAtIndex("gone/second.mp3", 1);
  manager->showTab(FileManager::kTabPlaylists);
  auto list = manager->playlistList();
  tap(*list, "Favorites");
  // The list has gone down into Favorites, so the row is given directly; tap() would search the
  // root level. Rows count from 0, so row 1 is the second entry.
  list->currentListTable()->userSelectRowAtIndexPath(platform::IndexPath::forRow(1));
  EXPECT_EQ(selectedTag(), FileManager::kTabPlayer);
  EXPECT_EQ(manager->player()->playList(), favorites());
  EXPECT_EQ(manager->player()->currentFileToPlay(), (documents / "gone/second.mp3").string());

  // A stream from an account plays on the player tab; it cannot join a playlist.
  platform::Dictionary token{{kTokenURLKey, platform::Value("http://127.0.0.1:9/remote.mp3")}};
  platform::NotificationCenter::defaultCenter().post(kStartPlayStreamNotification, nullptr,
                                                     {{kStreamTokenKey, platform::Value(token)}});
  EXPECT_EQ(manager->player()->currentFileToPlay(), "http://127.0.0.1:9/remote.mp3");
  ASSERT_TRUE(testsupport::tapOn(*manager->player()->addToPlaylistButton()));
  ASSERT_TRUE(manager->tempPopover());
  // The chooser hangs below the add button and ends above the tab bar.
  const platform::View* panel = manager->tempPopover()->panel();
  ASSERT_TRUE(panel);
  platform::TabBar& tabBar = *manager->tabBar();
  // The tab bar's rectangle is converted to window coordinates, so that its top edge can be
  // compared with the panel's bottom edge.
  EXPECT_LE(panel->frame().maxY(), tabBar.convertRectToView(tabBar.bounds(), tabBar.window()).minY());
  manager->playlistChooser()->view();
  tap(*manager->playlistChooser(), "Favorites");
  EXPECT_EQ(takeAlerts(), Names{"Playlist Message|Adding to playlist for remote sources is currently not "
                                "supported.|Dismiss|99999"});
  // The refusal leaves the chooser open and Favorites at its two entries.
  EXPECT_TRUE(manager->tempPopover()->isPopoverVisible());
  EXPECT_EQ(favorites()->itemList().size(), 2u);
  // Ends the playback started by the stream notification, so it does not run on after the test.
  manager->player()->playerController()->stop();
}

}  // namespace
}  // namespace tandor

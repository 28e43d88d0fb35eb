/*
 * Runs the playlist providers against a real folder on disk, checking after each operation both
 * the rows a provider lists and the archives beside them. Tests put archives in place first,
 * through PlaylistProvider or as raw bytes, and then create a provider, which stands for one start
 * of the application. Creating a second provider over the same folder shows what survives a
 * restart. The chooser variant is checked for its rows and for the capabilities that depend on the
 * device idiom.
 */
#include "files/playlists/PlayListsProvider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "files/playlists/PlayListsChooserProvider.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class PlayListsProviderTest : public ::testing::Test {
 protected:
  // The folder has to exist before a test writes raw archives, since std::ofstream creates no
  // directories. The home member is already constructed when this runs.
  void SetUp() override { fs::create_directories(PlayListsProvider::playlistsFolder()); }

  static Names names(IListProvider& provider) {
    Names out;
    for (const auto& row : provider.getItems()) out.push_back(row->description());
    return out;
  }

  testsupport::TempHome home;
};

TEST_F(PlayListsProviderTest, ListsTheStoredPlaylistsAsFoldersAndKeepsTheDeviceAwake) {
  PlaylistProvider::createPlaylist(PlayListsProvider::archivePath("Favorites"))->addItemAtIndex("a.mp3", 0);
  PlaylistProvider::createPlaylist(PlayListsProvider::archivePath(".hidden"));
  // Cleared first, so that the true read after create() can only come from creating the provider.
  platform::Application::shared().setIdleTimerDisabled(false);
  auto provider = PlayListsProvider::create();
  EXPECT_TRUE(platform::Application::shared().isIdleTimerDisabled());
  ASSERT_EQ(names(*provider), Names{"Favorites"});
  // The cast gives null if the row opens another kind of list, and the assertion then stops the
  // test before the dereference.
  auto playlist = std::dynamic_pointer_cast<PlaylistProvider>(provider->getItems()[0]->subListProvider());
  ASSERT_TRUE(playlist);
  EXPECT_EQ(playlist->itemList(), Names{"a.mp3"});
}

// A damaged playlist is set aside once (its row stays, empty); at the next starts the copy set
// aside is left as it is, never read as a playlist and set aside again under a longer name.
TEST_F(PlayListsProviderTest, ACopySetAsideIsNeverReadAsAPlaylist) {
  // The unnamed stream is destroyed at the end of the statement, so the bytes are flushed and the
  // file closed before a provider reads it.
  std::ofstream(PlayListsProvider::archivePath("Favorites"), std::ios::binary) << "bplist00 torn";
  const std::string leftOver = "Mix.tmp-999999-1";
  std::ofstream(PlayListsProvider::archivePath(leftOver), std::ios::binary) << "on its way";
  auto folderNames = [] {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(PlayListsProvider::playlistsFolder())) {
      out.insert(entry.path().filename().string());
    }
    return out;
  };
  EXPECT_EQ(names(*PlayListsProvider::create()), Names{"Favorites"});
  const auto afterFirst = folderNames();
  ASSERT_EQ(afterFirst.size(), 2u);
  // The set is sorted and 'F' comes before 'M', so begin() is the copy set aside and not the
  // leftover "Mix" file.
  EXPECT_TRUE(afterFirst.begin()->starts_with("Favorites.corrupt-")) << *afterFirst.begin();
  EXPECT_TRUE(afterFirst.contains(leftOver));
  for (int start = 0; start < 2; ++start) {
    EXPECT_TRUE(names(*PlayListsProvider::create()).empty()) << "nothing was saved as Favorites since";
    // Comparing the whole set of names catches a second renaming as well as a lost or added file.
    EXPECT_EQ(folderNames(), afterFirst);
  }
  // Nor can a playlist be given such a name, which would hide it at the next start.
  auto provider = PlayListsProvider::create();
  provider->addPlayList(*afterFirst.begin());
  provider->addPlayList("Road.corrupt-20261213-025650-2");
  // Accepted although it contains ".corrupt-": what follows is not the digits of a set-aside copy,
  // so the marker alone does not bar a name.
  provider->addPlayList("Road.corrupt-copy");
  EXPECT_EQ(names(*provider), Names{"Road.corrupt-copy"});
}

TEST_F(PlayListsProviderTest, AddingRenamingAndDeleting) {
  auto provider = PlayListsProvider::create();
  // Of eight names two remain: the empty, dotted and slashed ones are refused, and the second
  // "Road" adds no duplicate row.
  for (const char* name : {"Road", "Night", "", ".", "..", "a/b", ".secret", "Road"}) provider->addPlayList(name);
  EXPECT_EQ(names(*provider), (Names{"Road", "Night"}));
  EXPECT_TRUE(fs::exists(PlayListsProvider::archivePath("Road")));

  struct Case {
    const char* newName;
    Names expected;
  };
  // The cases share one provider and rename row 0 in turn, so the one that succeeds comes last;
  // before it, expected[0] is still "Road".
  const std::vector<Case> cases = {
      {"Night", {"Road", "Night"}},  // taken: archive and row stay
      {"x/y", {"Road", "Night"}},
      {"..", {"Road", "Night"}},
      {"Trip", {"Trip", "Night"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.newName);
    provider->renameItemAtIndex(c.newName, 0);
    EXPECT_EQ(names(*provider), c.expected);
    EXPECT_TRUE(fs::exists(PlayListsProvider::archivePath(c.expected[0])));
  }
  auto trip = provider->playlistNamed("Trip");
  ASSERT_TRUE(trip);
  EXPECT_EQ(trip->fileName(), PlayListsProvider::archivePath("Trip"));
  EXPECT_FALSE(fs::exists(PlayListsProvider::archivePath("Road")));
  // A new provider reads the folder afresh, so a count of 2 shows that the rename left no extra
  // archive behind.
  EXPECT_EQ(names(*PlayListsProvider::create()).size(), 2u);

  // A move that fails (the archive has gone) leaves the row's name as it was.
  fs::remove(PlayListsProvider::archivePath("Night"));
  provider->renameItemAtIndex("Evening", 1);
  EXPECT_EQ(names(*provider), (Names{"Trip", "Night"}));

  provider->deleteItemAtIndex(0);
  EXPECT_EQ(names(*provider), Names{"Night"});
  EXPECT_FALSE(fs::exists(PlayListsProvider::archivePath("Trip")));
}

TEST_F(PlayListsProviderTest, ChooserListsThePlaylistFilesWithItsOwnCapabilities) {
  PlaylistProvider::createPlaylist(PlayListsProvider::archivePath("Favorites"));
  for (bool pad : {true, false}) {
    platform::Device::setIdiom(pad ? platform::UserInterfaceIdiom::Pad : platform::UserInterfaceIdiom::Phone);
    auto chooser = PlayListsChooserProvider::create();
    EXPECT_EQ(names(*chooser), Names{"Favorites"});
    EXPECT_EQ(chooser->canCancel(), !pad);
    EXPECT_FALSE(chooser->canEdit());
    EXPECT_TRUE(chooser->canCopy());
  }
  // The loop ends with Phone set, and the idiom is static state that outlives this test.
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
}

}  // namespace
}  // namespace tandor

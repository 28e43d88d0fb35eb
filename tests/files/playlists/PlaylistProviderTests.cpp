/*
 * Works on real playlist archives in a temporary home. The tests take a path from archive(), let
 * createPlaylist() read it, change the list, and read the same path again to see what reached the
 * disk. The cases of a table share one archive name, so a case has to remove its file before the
 * next begins. The random source is static and would outlive the test that sets it, which is why
 * the fixture resets it.
 */
#include "files/playlists/PlaylistProvider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <vector>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/NotificationCenter.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

class PlaylistProviderTest : public ::testing::Test {
 protected:
  void TearDown() override { PlaylistProvider::setRandomSource(nullptr); }

  std::string archive(const std::string& name = "List") const {
    fs::create_directories(home.path() / "Documents/.playlists");
    return (home.path() / "Documents/.playlists" / name).string();
  }

  // The position goes in last: one that names no entry yet is ignored, and inserting at or before
  // the current entry would shift it.
  std::shared_ptr<PlaylistProvider> playlist(const Entries& entries, int position) {
    auto list = PlaylistProvider::createPlaylist(archive());
    for (const auto& entry : entries) list->addItemAtIndex(entry, static_cast<int>(list->itemList().size()));
    list->setCurrentPosition(position);
    list->save();
    return list;
  }

  testsupport::TempHome home;
};

// Adding at or before the current entry pushes the position up with it: "b" at 1 goes to 2.
// Deleting the current entry steps back by one, 1 to 0 or 0 to -1; in the three-entry case a step
// forward then lands on "c", which followed the deleted one. Moving is different: the number stays
// and may name another entry afterwards, as 0 names "a" before the move and "b" after it.
TEST_F(PlaylistProviderTest, EditsKeepThePositionOnTheRightEntryAndAreStored) {
  using Edit = std::function<void(PlaylistProvider&)>;
  struct Case {
    const char* name;
    Entries entries;
    int position;
    Edit edit;
    Entries expectedEntries;
    int expectedPosition;
  };
  const std::vector<Case> cases = {
      {"first entry added", {}, -1, [](PlaylistProvider& p) { p.addItemAtIndex("a.mp3", 0); }, {"a.mp3"}, 0},
      {"insert before the current one",
       {"a", "b"},
       1,
       [](PlaylistProvider& p) { p.addItemAtIndex("x", 0); },
       {"x", "a", "b"},
       2},
      {"insert at the current one",
       {"a", "b"},
       1,
       [](PlaylistProvider& p) { p.addItemAtIndex("x", 1); },
       {"a", "x", "b"},
       2},
      {"empty entry ignored", {"a"}, 0, [](PlaylistProvider& p) { p.addItemAtIndex("", 0); }, {"a"}, 0},
      {"index beyond the end ignored", {"a"}, 0, [](PlaylistProvider& p) { p.addItemAtIndex("x", 5); }, {"a"}, 0},
      {"delete the current", {"a", "b", "c"}, 1, [](PlaylistProvider& p) { p.deleteItemAtIndex(1); }, {"a", "c"}, 0},
      {"delete the first while current", {"a", "b"}, 0, [](PlaylistProvider& p) { p.deleteItemAtIndex(0); }, {"b"}, -1},
      {"delete after the current", {"a", "b"}, 0, [](PlaylistProvider& p) { p.deleteItemAtIndex(1); }, {"a"}, 0},
      {"delete out of range ignored", {"a"}, 0, [](PlaylistProvider& p) { p.deleteItemAtIndex(3); }, {"a"}, 0},
      {"move keeps the position number",
       {"a", "b", "c"},
       0,
       [](PlaylistProvider& p) { p.moveItemAtIndexToAtIndex(0, p.shared_from_this(), 2); },
       {"b", "c", "a"},
       0},
      {"move into another list ignored",
       {"a", "b"},
       0,
       [](PlaylistProvider& p) { p.moveItemAtIndexToAtIndex(0, PlaylistProvider::initWithFileName("/nowhere"), 1); },
       {"a", "b"},
       0},
      {"position out of range ignored",
       {"a", "b"},
       1,
       [](PlaylistProvider& p) { p.setCurrentPosition(2); },
       {"a", "b"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = playlist(c.entries, c.position);
    c.edit(*list);
    EXPECT_EQ(list->itemList(), c.expectedEntries);
    EXPECT_EQ(list->currentPosition(), c.expectedPosition);
    list->save();
    auto reread = PlaylistProvider::createPlaylist(archive());
    EXPECT_EQ(reread->itemList(), c.expectedEntries);
    EXPECT_EQ(reread->currentPosition(), c.expectedPosition);
    EXPECT_FALSE(reread->isPlaying());
    fs::remove(archive());
  }
}

// hasNext() or hasPrevious() has to agree with what the move then does, whatever the mode. With
// nowhere to go the move returns nothing and posts nothing; otherwise it returns the full path of
// the new entry and posts one notification.
TEST_F(PlaylistProviderTest, WalkingForwardAndBackInEveryMode) {
  enum Direction { Next, Previous };
  struct Case {
    const char* name;
    int count;
    int position;
    bool repeat;
    bool random;
    Direction direction;
    std::optional<int> expected;  // nullopt: nowhere to go
  };
  // With the fixed 11 and three songs the random cases give 11 % 3 = 2, which differs from the 1
  // that going in order would give. For the random previous case 2 is also the start, so a move
  // onto the same entry still counts as a move. The empty playlist has both modes on and must
  // answer before any modulo by 0.
  const std::vector<Case> cases = {
      {"next in order", 3, 0, false, false, Next, 1},
      {"end without repeat", 3, 2, false, false, Next, std::nullopt},
      {"repeat wraps forward", 3, 2, true, false, Next, 0},
      {"previous in order", 3, 2, false, false, Previous, 1},
      {"start without repeat", 3, 0, false, false, Previous, std::nullopt},
      {"repeat wraps back", 3, 0, true, false, Previous, 2},
      {"random next is random() mod n", 3, 0, false, true, Next, 11 % 3},
      {"random previous likewise", 3, 2, false, true, Previous, 11 % 3},
      {"empty playlist", 0, -1, true, true, Next, std::nullopt},
  };
  PlaylistProvider::setRandomSource([] { return 11L; });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Entries entries;
    for (int i = 0; i < c.count; ++i) entries.push_back("song" + std::to_string(i) + ".mp3");
    auto list = playlist(entries, -1);
    if (c.position >= 0) list->setCurrentPosition(c.position);
    list->setRepeatMode(c.repeat);
    list->setRandomMode(c.random);
    int posted = 0;
    // Registered after the start position is set, so that setting it is not counted. The count is
    // read right after the move without running a loop, hence the notification must arrive inside
    // the call.
    auto observer = platform::NotificationCenter::defaultCenter().addObserver(
        kPlaylistPositionMovedNotification, list.get(), [&](const platform::Notification&) { ++posted; });
    EXPECT_EQ(c.direction == Next ? list->hasNext() : list->hasPrevious(), c.expected.has_value());
    auto moved = c.direction == Next ? list->moveNext() : list->movePrevious();
    if (!c.expected) {
      EXPECT_FALSE(moved);
      EXPECT_EQ(posted, 0);
    } else {
      EXPECT_EQ(moved, PlaylistProvider::appendFullPath(entries[*c.expected]));
      EXPECT_EQ(list->currentPosition(), *c.expected);
      EXPECT_EQ(posted, 1);
      // Nothing calls save() after the move: moveNext() and movePrevious() have to store the new
      // position themselves.
      EXPECT_EQ(PlaylistProvider::createPlaylist(archive())->currentPosition(), *c.expected) << "not saved";
    }
    fs::remove(archive());
  }
}

TEST_F(PlaylistProviderTest, NowPlayingMarksTheCurrentRowOnlyWhilePlaying) {
  auto list = playlist({"Downloads/song.mp3", "other.mp3"}, 0);
  auto titles = [&] {
    Entries out;
    for (const auto& row : list->getItems()) {
      out.push_back(row->description());
      EXPECT_EQ(row->parentListProvider().get(), list.get());
    }
    return out;
  };
  EXPECT_EQ(titles(), (Entries{"Downloads/song.mp3", "other.mp3"}));
  list->setIsPlaying(true);
  EXPECT_EQ(titles(), (Entries{"Downloads/song.mp3 (Now Playing)", "other.mp3"}));
  // The move keeps position 0, which now names "other.mp3", so the mark passes to that row
  // although the other song was marked before.
  list->moveItemAtIndexToAtIndex(0, list, 1);
  EXPECT_EQ(titles(), (Entries{"other.mp3 (Now Playing)", "Downloads/song.mp3"}));
}

// Reading the broken file gives an empty list that keeps the file's name, while the old bytes go
// to a "List.corrupt-" file beside it. The add at the end then writes a good archive at the
// original path without a save() call.
TEST_F(PlaylistProviderTest, AnUnreadableArchiveListsEmptyAndIsSetAsideWhole) {
  { std::ofstream(archive()) << "not an archive"; }
  auto list = PlaylistProvider::createPlaylist(archive());
  EXPECT_TRUE(list->itemList().empty());
  EXPECT_EQ(list->currentPosition(), -1);
  EXPECT_EQ(list->fileName(), archive());
  std::vector<std::filesystem::path> setAside;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(archive()).parent_path())) {
    if (entry.path().filename().string().starts_with("List.corrupt-")) setAside.push_back(entry.path());
  }
  ASSERT_EQ(setAside.size(), 1u);
  std::ifstream kept(setAside[0]);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "not an archive");
  list->addItemAtIndex("a.mp3", 0);
  EXPECT_EQ(PlaylistProvider::createPlaylist(archive())->itemList(), Entries{"a.mp3"});
}

// A playlist file that is a link stays one: the playlist is read from, and saved to, the file the
// link names; a link that names no file yet gives an empty playlist that is saved there.
TEST_F(PlaylistProviderTest, APlaylistThatIsALinkIsReadAndSavedThroughIt) {
  const auto elsewhere = home.path() / "elsewhere";
  fs::create_directories(elsewhere);
  for (bool targetThere : {true, false}) {
    SCOPED_TRACE(targetThere ? "target there" : "dangling link");
    const auto target = elsewhere / (targetThere ? "kept" : "missing");
    const auto link = archive(targetThere ? "Kept" : "Dangling");
    if (targetThere) {
      auto first = PlaylistProvider::createPlaylist(target.string());
      first->addItemAtIndex("first.mp3", 0);
    }
    fs::create_symlink(target, link);
    auto list = PlaylistProvider::createPlaylist(link);
    EXPECT_EQ(list->itemList(), targetThere ? Entries{"first.mp3"} : Entries{});
    // Index 0 puts the new entry in front, so front() is "added.mp3" whether the target held an
    // entry or did not exist.
    list->addItemAtIndex("added.mp3", 0);
    // A save that wrote a new file and renamed it over this path would replace the link by a plain
    // file.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(PlaylistProvider::createPlaylist(target.string())->itemList().front(), "added.mp3");
  }
}

}  // namespace
}  // namespace tandor

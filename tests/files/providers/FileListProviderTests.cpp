/*
 * Exercises a folder listing and its file operations on real folders in a temporary home. A
 * typical test puts files in place, looks up a row's index by title, passes that index to the
 * provider, and checks the disk and the rows afterwards. Refusals arrive as alerts, which pile up
 * in one list for the whole process and are therefore cleared before a fixture test and emptied by
 * takeAlerts(). Copies run in the background, so waitForCopies() has to come before their results
 * are looked at. Thumbnails are unlisted files beside the file they belong to, and the operations
 * have to keep the two together.
 */
#include "files/providers/FileListProvider.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <sys/stat.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/Patience.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;
using testsupport::readBytes;
using testsupport::writeBytes;

class FileListProviderTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::AlertView::clearShownAlerts(); }

  // Has an effect on disk: the provider makes its folder when it is missing, parents included.
  std::shared_ptr<FileListProvider> provider(const fs::path& folder) {
    return FileListProvider::initWithPath(folder.string());
  }

  // The rows' titles, folders marked with a trailing "/"; folders must come before files.
  static std::set<std::string> titles(FileListProvider& p) {
    std::set<std::string> names;
    // Set at the first file row; a folder row after that breaks the order. The returned set loses
    // the order, so it has to be checked here.
    bool filesBegan = false;
    for (const auto& item : p.getItems()) {
      EXPECT_FALSE(filesBegan && item->isFolder()) << "folder after files: " << item->description();
      filesBegan = filesBegan || !item->isFolder();
      names.insert(item->description() + (item->isFolder() ? "/" : ""));
      EXPECT_EQ(item->parentListProvider().get(), &p);
    }
    return names;
  }

  // Looks the title up in a fresh listing, because a rename, move or delete can shift the rows and
  // make an older index stale. A missing title records a failure and gives -1.
  static int indexOf(FileListProvider& p, const std::string& title) {
    auto items = p.getItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i]->description() == title) return static_cast<int>(i);
    }
    ADD_FAILURE() << "no row " << title;
    return -1;
  }

  // Runs the main run loop until the copies `p` started (and its sub-folders' providers) ended.
  static void waitForCopies(FileListProvider& p) {
    ASSERT_TRUE(runUntil([&] { return p.backgroundCopies()->running() == 0; }));
  }

  // "title|message|buttons" of the alerts shown, then forgets them.
  static std::vector<std::string> takeAlerts() {
    std::vector<std::string> shown;
    for (const auto& alert : platform::AlertView::shownAlerts()) {
      shown.push_back(alert->title() + "|" + alert->message() + "|" + alert->buttonTitleAtIndex(0));
    }
    platform::AlertView::clearShownAlerts();
    return shown;
  }

  testsupport::TempHome home;
  // Has to stay below home: members are initialised in the order of declaration, and this one
  // reads home.path().
  fs::path documents = home.path() / "Documents";
};

TEST_F(FileListProviderTest, ListsFoldersThenVisibleFilesWithoutFollowingLinks) {
  // Names ending in ".plist" are hidden for files alone, so the folder "list.plist" is a row while
  // the file "settings.plist" is not. A leading dot hides both kinds.
  for (const char* name : {"sub", "list.plist", ".hiddenfolder"}) fs::create_directories(documents / name);
  for (const char* name :
       {"movie.mp4", "movie.mp4.qmpreview.jpg", "clip.avi.previewfailed", "settings.plist", ".downloads",
        "admob_app_open", "bookmarkv1", "mraid.js", "BoxUsernameInfo.bin", "notes.txt", "sub/inner.txt"}) {
    writeBytes(documents / name, "x");
  }
  // Followed, this link would lead from sub back to Documents and to sub again without end.
  fs::create_directory_symlink(documents, documents / "sub" / "loop");
  auto p = provider(documents);
  EXPECT_EQ(titles(*p), (std::set<std::string>{"sub/", "list.plist/", "movie.mp4", "notes.txt"}));

  auto sub = std::dynamic_pointer_cast<FileListProvider>(
      p->getItems()[static_cast<std::size_t>(indexOf(*p, "sub"))]->subListProvider());
  ASSERT_TRUE(sub);
  EXPECT_EQ(sub->path(), documents.string() + "/sub");
  // The link to an ancestor is a file row: the listing ends.
  EXPECT_EQ(titles(*sub), (std::set<std::string>{"inner.txt", "loop"}));
}

// What counts is where a link leads, not whether its target exists. Both links into "outside" are
// missing from the list, while "dangling.txt" stays because its absent target would lie in
// Documents.
TEST_F(FileListProviderTest, LinksLeadingOutOfDocumentsAreLeftOut) {
  fs::create_directories(home.path() / "outside");
  writeBytes(home.path() / "outside" / "passwd", "secret");
  writeBytes(documents / "inside.txt", "x");
  fs::create_directory_symlink(home.path() / "outside", documents / "linkout");
  fs::create_symlink(home.path() / "outside" / "passwd", documents / "passwd");
  fs::create_symlink("inside.txt", documents / "alias.txt");
  fs::create_symlink("missing.txt", documents / "dangling.txt");
  EXPECT_EQ(titles(*provider(documents)), (std::set<std::string>{"alias.txt", "dangling.txt", "inside.txt"}));
}

TEST_F(FileListProviderTest, MakesItsFolderAndAnswersTheLocalFolderCapabilities) {
  auto p = provider(documents / "new" / "deeper");
  EXPECT_TRUE(fs::is_directory(documents / "new" / "deeper"));
  EXPECT_TRUE(p->getItems().empty());
  EXPECT_TRUE(p->canEdit() && p->canDelete() && p->canMove() && p->canRename() && p->canCopy() &&
              p->canCreateFolders());
  EXPECT_FALSE(p->canReorder() || p->canCancel() || p->canUpload() || p->canLogout() || p->canAdd() ||
               p->canCreateDocument());
}

// A listing never makes the folders it lists: one removed while the list is read again (a failed
// extraction taking its empty folder back) stays removed. Only the thread below makes the folder,
// so finding it already there means the listing made it.
TEST_F(FileListProviderTest, AFolderRemovedDuringARefreshIsNotMadeAgain) {
  auto p = provider(documents);
  const fs::path folder = documents / "taken back";
  std::atomic<bool> done{false};
  std::atomic<int> foundThere{0};
  std::thread makeAndRemove([&] {
    for (int cycle = 0; cycle < 300; ++cycle) {
      // Error codes instead of exceptions, since one leaving the thread function would end the
      // program. create_directory() answers false for a folder already there, and that is what
      // gets counted.
      std::error_code ec;
      if (!fs::create_directory(folder, ec)) ++foundThere;
      fs::remove(folder, ec);
    }
    done = true;
  });
  while (!done) p->refresh();
  makeAndRemove.join();
  EXPECT_EQ(foundThere, 0);
  EXPECT_FALSE(fs::exists(folder));
}

// Protection goes by the name of the parent folder and not by its place: "MyDocuments" inside
// Documents is covered, "Other" is not. The child folder "inside" makes the delete in "Other" a
// recursive one.
TEST_F(FileListProviderTest, ProtectedFoldersAreNotDeletedInAnyFolderNamedLikeDocuments) {
  struct Case {
    fs::path folder;
    bool protectedHere;
  } cases[] = {{documents, true}, {documents / "MyDocuments", true}, {documents / "Other", false}};
  for (const auto& c : cases) {
    for (const char* name : {"Downloads", "Original", "Export"}) {
      fs::create_directories(c.folder / name / "inside");
      auto p = provider(c.folder);
      p->deleteItemAtIndex(indexOf(*p, name));
      EXPECT_EQ(fs::exists(c.folder / name), c.protectedHere) << c.folder << " " << name;
      auto alerts = takeAlerts();
      if (c.protectedHere) {
        EXPECT_EQ(alerts, (std::vector<std::string>{std::string("Delete Error|You cannot delete the ") + name +
                                                    " folder|Dismiss"}));
        // One row is left because the protected folder stays. The test then removes it directly,
        // so the next name starts in a folder that will hold just its own row.
        EXPECT_EQ(p->getItems().size(), 1u);
        fs::remove_all(c.folder / name);
      } else {
        EXPECT_TRUE(alerts.empty());
        EXPECT_TRUE(p->getItems().empty());
      }
    }
  }
}

// The thumbnail's name is the full file name with ".qmpreview.jpg" added. As the list hides such
// files, one left behind would take space with no row to delete it by.
TEST_F(FileListProviderTest, DeletingAFileDeletesItsThumbnail) {
  writeBytes(documents / "a.mp4", "a");
  writeBytes(documents / "a.mp4.qmpreview.jpg", "thumb");
  auto p = provider(documents);
  p->deleteItemAtIndex(indexOf(*p, "a.mp4"));
  EXPECT_TRUE(fs::is_empty(documents));
  EXPECT_TRUE(p->getItems().empty());
}

// Both ways of naming an entry are tried, hence two alerts for a bad name. Joined to Documents,
// "../escape" would land in the home folder, so that place is checked as well.
TEST_F(FileListProviderTest, NamesMustBeOneEntryOfTheFolder) {
  writeBytes(documents / "a.txt", "a");
  auto p = provider(documents);
  for (const char* bad : {"", ".", "..", "x/y", "../escape"}) {
    p->createFolder(bad);
    p->renameItemAtIndex(bad, indexOf(*p, "a.txt"));
    EXPECT_EQ(takeAlerts().size(), 2u) << bad;
  }
  EXPECT_EQ(titles(*p), (std::set<std::string>{"a.txt"}));
  EXPECT_FALSE(fs::exists(home.path() / "escape"));

  p->createFolder("New Folder");
  EXPECT_EQ(titles(*p), (std::set<std::string>{"a.txt", "New Folder/"}));
}

// Only the program's own writes on their way and copies set aside, beside its own files, are
// hidden; the same forms of name on a person's files are listed, in any folder.
TEST_F(FileListProviderTest, OnlyTheProgramsOwnTemporariesAndSetAsideCopiesAreHidden) {
  fs::create_directories(documents / "sub");
  // The hidden names start with one of the program's own file names, followed by ".tmp-" or
  // ".corrupt-" and numbers. The shown ones carry such endings after other names, so the ending by
  // itself must not hide a file: "notes.txt.tmp-1-17" is listed, "bookmarkv1.tmp-12-3" is not.
  const char* hidden[] = {"history.plist.corrupt-20240101-120000", "bookmarkv1.tmp-12-3",
                          "bookmarkv1.corrupt-20261213-025650-2", ".downloads.tmp-7-1"};
  const char* shown[] = {"backup.tmp-2024-05", "Invoice.corrupt-20240101-120000", "notes.txt.tmp-1-17"};
  for (const fs::path& folder : {documents, documents / "sub"}) {
    for (const char* name : hidden) writeBytes(folder / name, "x");
    for (const char* name : shown) writeBytes(folder / name, "x");
    std::set<std::string> expected(std::begin(shown), std::end(shown));
    if (folder == documents) expected.insert("sub/");
    EXPECT_EQ(titles(*provider(folder)), expected) << folder;
  }
}

// A name the list would not show is refused: the entry would vanish for good. A name too long
// for the file system says so.
TEST_F(FileListProviderTest, RenamesAndNewFoldersTheListWouldHideOrThatAreTooLongAreRefused) {
  writeBytes(documents / "a.txt", "a");
  fs::create_directory(documents / "folder");
  auto p = provider(documents);
  const std::string hiddenName =
      "Error|Names starting with \".\" and the names of the browser's own files (such as names ending in "
      "\".plist\") are not listed. Please choose another name.|Dismiss";
  const std::string tooLong = "Error|The name is too long.|Dismiss";
  // 304 bytes, above the 255 that common file systems allow for one name.
  const std::string longName = std::string(300, 'n') + ".txt";
  struct Case {
    const char* row;
    std::string name;
    std::string alert;
  } cases[] = {
      {"a.txt", ".notes.txt", hiddenName},
      {"a.txt", "x.plist", hiddenName},
      {"a.txt", "y.previewfailed", hiddenName},
      {"a.txt", "mraid.js", hiddenName},
      {"a.txt", "clip.mp4.qmpreview.jpg", hiddenName},
      {"folder", ".folder", hiddenName},
      {"a.txt", longName, tooLong},
      {"folder", longName, tooLong},
  };
  for (const auto& c : cases) {
    p->renameItemAtIndex(c.name, indexOf(*p, c.row));
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{c.alert}) << c.name;
  }
  p->createFolder(".hidden");
  p->createFolder(longName);
  EXPECT_EQ(takeAlerts(), (std::vector<std::string>{hiddenName, tooLong}));
  EXPECT_EQ(titles(*p), (std::set<std::string>{"a.txt", "folder/"}));
  // A folder may take a name that only a file's list would hide.
  p->renameItemAtIndex("x.plist", indexOf(*p, "folder"));
  EXPECT_TRUE(takeAlerts().empty());
  EXPECT_EQ(titles(*p), (std::set<std::string>{"a.txt", "x.plist/"}));
}

// The folders a provider makes are its owner's alone, whatever the umask.
TEST_F(FileListProviderTest, TheFolderItMakesIsTheOwnersAlone) {
  // With no umask the folder gets precisely the permissions the provider asks for; a strict umask
  // could cover up a mode that is too open. The mask belongs to the process, so it is put back
  // before the check.
  const mode_t previous = ::umask(0);
  provider(documents / "Downloads");
  ::umask(previous);
  EXPECT_EQ(fs::status(documents / "Downloads").permissions() & fs::perms::all, fs::perms::owner_all);
}

// A copy stopped by the program's quit ends between two blocks: nothing is left, neither under
// the copy's name nor hidden, and nothing is reported.
TEST_F(FileListProviderTest, AStoppedCopyLeavesNothingAndSaysNothing) {
  {
    // Seeks to the last byte and writes just that one: the size is 512 MiB (512 << 20 =
    // 536,870,912 bytes), with the rest a hole on file systems that support it. The size gives the
    // copy enough work to be still under way when it is stopped.
    std::ofstream large(documents / "large.bin");
    large.seekp((512 << 20) - 1);
    large.put('x');
  }
  fs::create_directories(documents / "dest");
  auto copies = BackgroundCopies::create();
  bool reported = false;
  copies->start({documents / "large.bin", documents / "dest" / "large.bin"}, [&](std::error_code) { reported = true; });
  // Letting go of the only reference stops the copy. The poll that follows would deliver a report
  // already queued for the main loop, so reported staying false means that none was waiting there.
  copies.reset();
  platform::RunLoop::main().poll();
  EXPECT_TRUE(fs::is_empty(documents / "dest"));
  EXPECT_FALSE(reported);
  EXPECT_TRUE(takeAlerts().empty());
}

// A move onto another file system (a small disk of its own mounted in Documents) is a copy off
// the main thread, the source removed once its copy is in place, thumbnail and all.
TEST_F(FileListProviderTest, AMoveToAnotherFileSystemCopiesThenRemovesTheSource) {
  testsupport::SmallDisk disk(documents / "card", 4 << 20, 64);
  if (!disk.mounted()) GTEST_SKIP() << disk.problem();
  writeBytes(documents / "m.mp4", std::string(1 << 20, 'm'));
  writeBytes(documents / "m.mp4.qmpreview.jpg", "thumb");
  auto p = provider(documents);
  // A rename cannot cross file systems, so this move may end later than the call. The wait is on
  // p, the source's provider, whose copies include it.
  p->moveItemAtIndexToAtIndex(indexOf(*p, "m.mp4"), provider(documents / "card"), -1);
  waitForCopies(*p);
  EXPECT_TRUE(takeAlerts().empty());
  EXPECT_FALSE(fs::exists(documents / "m.mp4"));
  EXPECT_FALSE(fs::exists(documents / "m.mp4.qmpreview.jpg"));
  EXPECT_EQ(fs::file_size(documents / "card" / "m.mp4"), 1u << 20);
  EXPECT_EQ(readBytes(documents / "card" / "m.mp4.qmpreview.jpg"), "thumb");
}

TEST_F(FileListProviderTest, RenameCarriesTheThumbnailAndRefusesWhatWouldLoseData) {
  writeBytes(documents / "a.mp4", "a");
  writeBytes(documents / "a.mp4.qmpreview.jpg", "thumb");
  writeBytes(documents / "b.mp4", "b");
  fs::create_directory(documents / "folder");
  auto p = provider(documents);

  // Three refusals in turn: no extension, a name taken by another file, and the file's own name,
  // which counts as taken too. a.mp4 keeps its name throughout, so its row is found each time.
  p->renameItemAtIndex("noextension", indexOf(*p, "a.mp4"));
  p->renameItemAtIndex("b.mp4", indexOf(*p, "a.mp4"));
  p->renameItemAtIndex("a.mp4", indexOf(*p, "a.mp4"));
  EXPECT_EQ(takeAlerts(), (std::vector<std::string>{
                              "Error|Your renamed file does not have an extension. Please rename with valid extension "
                              "so that the file can be open|Dismiss",
                              "Error|File at destination already exists.|Dismiss",
                              "Error|File at destination already exists.|Dismiss"}));
  EXPECT_EQ(readBytes(documents / "b.mp4"), "b");

  p->renameItemAtIndex("c.mp4", indexOf(*p, "a.mp4"));
  p->renameItemAtIndex("plainfolder", indexOf(*p, "folder"));
  EXPECT_TRUE(takeAlerts().empty());
  EXPECT_EQ(titles(*p), (std::set<std::string>{"plainfolder/", "b.mp4", "c.mp4"}));
  EXPECT_EQ(readBytes(documents / "c.mp4.qmpreview.jpg"), "thumb");
  EXPECT_FALSE(fs::exists(documents / "a.mp4.qmpreview.jpg"));
}

TEST_F(FileListProviderTest, MoveAndCopyCarryTheThumbnail) {
  writeBytes(documents / "m.mp4", "m");
  writeBytes(documents / "m.mp4.qmpreview.jpg", "mthumb");
  writeBytes(documents / "c.mp4", "c");
  writeBytes(documents / "c.mp4.qmpreview.jpg", "cthumb");
  fs::create_directories(documents / "target");
  auto p = provider(documents);
  auto target = provider(documents / "target");
  p->moveItemAtIndexToAtIndex(indexOf(*p, "m.mp4"), target, -1);
  p->copyItemAtIndexToAtIndex(indexOf(*p, "c.mp4"), target, -1);
  waitForCopies(*p);
  EXPECT_TRUE(takeAlerts().empty());
  EXPECT_EQ(testsupport::folderContents(documents / "target"),
            (std::map<std::string, std::string>{
                {"m.mp4", "m"}, {"m.mp4.qmpreview.jpg", "mthumb"}, {"c.mp4", "c"}, {"c.mp4.qmpreview.jpg", "cthumb"}}));
  // Here the two differ: the move takes the thumbnail away from the source folder, the copy leaves
  // it there.
  EXPECT_FALSE(fs::exists(documents / "m.mp4.qmpreview.jpg"));
  EXPECT_EQ(readBytes(documents / "c.mp4.qmpreview.jpg"), "cthumb");
}

TEST_F(FileListProviderTest, MoveAndCopyRefuseAnExistingNameAFolderIntoItselfAndOtherDestinations) {
  fs::create_directories(documents / "tree" / "child");
  writeBytes(documents / "tree" / "file.txt", "inside");
  writeBytes(documents / "same.txt", "outer");
  fs::create_directories(documents / "dest");
  writeBytes(documents / "dest" / "same.txt", "kept");
  auto p = provider(documents);
  auto tree = p->getItems()[static_cast<std::size_t>(indexOf(*p, "tree"))]->subListProvider();
  // Row 0 is "child", since folders come before "file.txt".
  auto child = std::dynamic_pointer_cast<FileListProvider>(tree)->getItems()[0]->subListProvider();

  for (bool copy : {false, true}) {
    auto transfer = [&](const std::string& title, const std::shared_ptr<IListProvider>& to) {
      if (copy) {
        p->copyItemAtIndexToAtIndex(indexOf(*p, title), to, -1);
      } else {
        p->moveItemAtIndexToAtIndex(indexOf(*p, title), to, -1);
      }
    };
    transfer("same.txt", provider(documents / "dest"));
    transfer("tree", tree);
    transfer("tree", child);
    // Read without a wait, so the refusals have to come within the calls themselves, for moves and
    // copies alike.
    EXPECT_EQ(takeAlerts(), (std::vector<std::string>{"Error|File at destination already exists.|Dismiss",
                                                      "Error|A folder cannot be moved or copied into itself.|Dismiss",
                                                      "Error|A folder cannot be moved or copied into itself.|Dismiss"}))
        << (copy ? "copy" : "move");
  }
  EXPECT_EQ(readBytes(documents / "dest" / "same.txt"), "kept");
  EXPECT_EQ(testsupport::folderContents(documents / "tree"),
            (std::map<std::string, std::string>{{"child", "/"}, {"file.txt", "inside"}}));
}

TEST_F(FileListProviderTest, ACopyNeverReplacesTheFileThatTookItsNameMeanwhile) {
  writeBytes(documents / "a.txt", "source");
  writeBytes(documents / "b.txt", "taken meanwhile");
  // The test calls fileCopyItem() directly and so passes by the check for a free name that
  // copyItemAtIndexToAtIndex() makes.
  auto p = provider(documents);
  // The name was free when checked; the copy's last step still finds it taken.
  p->fileCopyItem({(documents / "a.txt").string(), (documents / "b.txt").string()});
  waitForCopies(*p);
  auto alerts = takeAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(alerts[0].starts_with("Error|The file could not be copied: ")) << alerts[0];
  EXPECT_EQ(testsupport::folderContents(documents),
            (std::map<std::string, std::string>{{"a.txt", "source"}, {"b.txt", "taken meanwhile"}}));
}

// Copies a 3 MiB file and a folder holding one with files limited to 1 MiB (as on a nearly full
// disk) and exits with 0 when each copy was refused with the alert and left nothing behind.
[[noreturn]] void copyOntoAFullDisk() {
  // The files are written before the limit is set, as it would stop the 3 MiB ones. The exit code
  // tells what went wrong: 1 for a wrong alert or something left in dest, 2 when the limit could
  // not be set, 3 for a missing row, 4 when the copies did not end in time.
  testsupport::TempHome home;
  fs::path documents = home.path() / "Documents";
  fs::create_directories(documents / "folder");
  fs::create_directories(documents / "dest");
  writeBytes(documents / "large.bin", std::string(3 << 20, 'x'));
  writeBytes(documents / "folder" / "small.txt", "small");
  writeBytes(documents / "folder" / "large.bin", std::string(3 << 20, 'y'));
  auto p = FileListProvider::initWithPath(documents.string());
  auto dest = FileListProvider::initWithPath((documents / "dest").string());
  ::signal(SIGXFSZ, SIG_IGN);
  // Soft and hard limit both become 1 MiB. The hard one cannot be raised again without privileges,
  // so this must run in a process of its own. With SIGXFSZ ignored, a write past the limit fails
  // with EFBIG instead of ending the process, and the provider has to report that as a full disk.
  rlimit limit{1 << 20, 1 << 20};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
  platform::AlertView::clearShownAlerts();
  for (const char* title : {"large.bin", "folder"}) {
    auto items = p->getItems();
    auto row = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->description() == title; });
    if (row == items.end()) std::_Exit(3);
    p->copyItemAtIndexToAtIndex(static_cast<int>(row - items.begin()), dest, -1);
  }
  if (!runUntil([&] { return p->backgroundCopies()->running() == 0; })) std::_Exit(4);
  const auto& alerts = platform::AlertView::shownAlerts();
  // The folder gives one alert like the single file, although its small.txt would have fitted: a
  // folder copy succeeds or fails as a whole.
  bool told = alerts.size() == 2 && std::all_of(alerts.begin(), alerts.end(), [](const auto& alert) {
                return alert->message() == "There is not enough free space on the device to copy this file.";
              });
  std::_Exit(told && fs::is_empty(documents / "dest") ? 0 : 1);
}

// The threadsafe style starts the test program afresh for the child, so the child does not depend
// on the state of threads lost in a fork, and the lowered limit ends with it.
TEST(FileListProviderDiskTest, ACopyOntoAFullDiskLeavesNoCutFileAndSaysSo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(copyOntoAFullDisk(), ::testing::ExitedWithCode(0), "");
}

TEST_F(FileListProviderTest, DecoratesFoldersAndRowsWithAThumbnail) {
  fs::create_directories(documents / "folder");
  // A real picture under the thumbnail's name, since the row must end up with an image that loads.
  // Its content is PNG in spite of the ".jpg" ending.
  fs::copy_file(platform::AppFolders::resourcePath("folder_24", "png"), documents / "a.mp4.qmpreview.jpg");
  writeBytes(documents / "a.mp4", "a");
  writeBytes(documents / "b.mp4", "b");
  auto p = provider(documents);

  platform::TableViewCell folderCell;
  p->decorateItemCellItem(folderCell, *p->getItems()[static_cast<std::size_t>(indexOf(*p, "folder"))]);
  ASSERT_TRUE(folderCell.imageView()->image());
  EXPECT_EQ(folderCell.imageView()->image()->name(), "folder.gif");
  EXPECT_EQ(folderCell.accessoryType(), platform::TableViewCellAccessoryType::DetailDisclosureButton);
  platform::TableViewCell editingFolderCell;
  editingFolderCell.setEditing(true);
  p->decorateItemCellItem(editingFolderCell, *p->getItems()[static_cast<std::size_t>(indexOf(*p, "folder"))]);
  EXPECT_FALSE(editingFolderCell.imageView()->image());

  platform::TableViewCell thumbCell, plainCell;
  p->decorateItemCellItem(thumbCell, *p->getItems()[static_cast<std::size_t>(indexOf(*p, "a.mp4"))]);
  p->decorateItemCellItem(plainCell, *p->getItems()[static_cast<std::size_t>(indexOf(*p, "b.mp4"))]);
  EXPECT_FALSE(plainCell.accessoryView());
  ASSERT_TRUE(thumbCell.accessoryView());
  // The picture is 100 by 80 at (0, 10) within 120 by 100: 10 stay free above and below (10 + 80 +
  // 10 = 100), and 20 at the right.
  EXPECT_EQ(thumbCell.accessoryView()->frame(), platform::Rect(0, 0, 120, 100));
  auto* picture = dynamic_cast<platform::ImageView*>(thumbCell.accessoryView()->subviews().at(0).get());
  ASSERT_TRUE(picture && picture->image());
  EXPECT_EQ(picture->frame(), platform::Rect(0, 10, 100, 80));
  // Aspect fill scales until the frame is covered, so a picture of another shape runs over the
  // edge; clipping cuts that off.
  EXPECT_EQ(picture->contentMode(), platform::ViewContentMode::ScaleAspectFill);
  EXPECT_TRUE(picture->clipsToBounds());
}

// The UTF-8 text becomes UTF-16 units, written in hex one after another with no padding or
// separator: "a" is 61, the newline a and not 0a, U+00E9 is e9 and U+20AC is 20ac, which gives
// 61ae920ac.
TEST(FileListProviderHexTest, WritesUtf16UnitsWithoutLeadingZeros) {
  EXPECT_EQ(FileListProvider::stringToHex("a\n\xc3\xa9\xe2\x82\xac"), "61ae920ac");
  EXPECT_EQ(FileListProvider::stringToHex(""), "");
}

}  // namespace
}  // namespace tandor

// What the file manager does with the files it lists: a tapped file opens in the player tab,
// a deleted row deletes its file or folder, and downloads run and are saved whether or not the
// screen was ever built.
#include <gtest/gtest.h>

#include "files/downloads/DownloadManager.h"
#include "platform/foundation/RunLoop.h"
#include "tests/filemanager/FileManagerFixture.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/Patience.h"
#include "tests/support/TestHttpServer.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;
using platform::IndexPath;
using testing::FileManagerFixture;

// Adds a row lookup by visible title to the shared fixture, so that the tests name files and not
// positions.
class FileManagerFilesTest : public FileManagerFixture {
 protected:
  // The row of the shown list screen titled `title`, or -1.
  static int rowTitled(ListController& list, const std::string& title) {
    // Titles are read from the cells the table hands out, so a row counts as found only if the
    // user would see it. The first match wins. A caller that passes the result on without checking
    // sends -1 to IndexPath::forRow when the title is missing.
    auto* table = list.currentListTable();
    for (int row = 0; row < table->numberOfRowsInSection(0); ++row) {
      if (table->cellForRowAtIndexPath(IndexPath::forRow(row))->textLabel()->text() == title) return row;
    }
    return -1;
  }
};

// Runs the whole round trip for each file: show its list, tap its row, check the player tab, then
// dismiss the player. Each round ends on the list tab it began with, so the cases share one file
// manager.
TEST_F(FileManagerFilesTest, ATappedFileOpensInThePlayerTabInItsDisplay) {
  struct Case {
    int tab;
    const char* name;
    const char* label;
  };
  const Case cases[] = {
      {FileManager::kTabDocuments, "picture.png", "Showing picture.png"},
      {FileManager::kTabDocuments, "notes.txt", "Showing notes.txt"},
      {FileManager::kTabDocuments, "manual.pdf", "Showing manual.pdf"},
      {FileManager::kTabDocuments, "song.mp3", "Playing song.mp3"},
      {FileManager::kTabDocuments, "clip.mp4", "Playing clip.mp4"},
      {FileManager::kTabDownloads, "film.mkv", "Playing film.mkv"},
  };
  fs::create_directories(documents / "Downloads");
  // The files are on disk before the screen is shown, so either list finds them at its first
  // showing.
  for (const auto& c : cases) {
    auto folder = c.tab == FileManager::kTabDownloads ? documents / "Downloads" : documents;
    testsupport::writeBytes(folder / c.name, "bytes");
  }
  showFileManager();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manager->showTab(c.tab);
    auto list = manager->listScreen(c.tab);
    ASSERT_TRUE(list);
    int row = rowTitled(*list, c.name);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(list->currentListTable()->userSelectRowAtIndexPath(IndexPath::forRow(row)));
    EXPECT_EQ(selectedTag(), FileManager::kTabPlayer);
    EXPECT_FALSE(manager->contentView()->isHidden());
    auto folder = c.tab == FileManager::kTabDownloads ? documents / "Downloads" : documents;
    // The full path is compared, so a file of the same name in the other folder would not pass.
    EXPECT_EQ(manager->player()->currentFileToPlay(), (folder / c.name).string());
    // Pictures, text and PDF files read "Showing", while sound and film read "Playing"; the label
    // thus tells which display took the file.
    EXPECT_EQ(manager->player()->movieFilePlayLabel()->text(), c.label);
    // Back to the list the file was opened from.
    manager->viewerDismissed();
    EXPECT_EQ(selectedTag(), c.tab);
  }
  // The alerts are read once after the loop, so one alert from any of the six files fails the
  // test.
  EXPECT_TRUE(takeAlerts().empty());
}

TEST_F(FileManagerFilesTest, DeletingARowDeletesItsFileOrFolderButNeverTheDownloadsFolder) {
  testsupport::writeBytes(documents / "old.txt", "old");
  // This companion file is named after old.txt and is not deleted by the test itself. It must go
  // together with old.txt, which is checked below.
  testsupport::writeBytes(documents / "old.txt.qmpreview.jpg", "thumb");
  fs::create_directories(documents / "album");
  testsupport::writeBytes(documents / "album" / "track.mp3", "track");
  testsupport::writeBytes(documents / "kept.txt", "kept");
  showFileManager();
  manager->showTab(FileManager::kTabDocuments);
  auto list = manager->fileList();
  auto* table = list->currentListTable();
  // The row is looked up again for each title, because a deletion moves the rows below it up. The
  // album case shows that a folder goes with its content.
  for (const char* title : {"old.txt", "album"}) {
    ASSERT_TRUE(table->userDeleteRowAtIndexPath(IndexPath::forRow(rowTitled(*list, title)))) << title;
    EXPECT_EQ(rowTitled(*list, title), -1) << title;
  }
  EXPECT_FALSE(fs::exists(documents / "old.txt"));
  EXPECT_FALSE(fs::exists(documents / "old.txt.qmpreview.jpg"));
  EXPECT_FALSE(fs::exists(documents / "album"));
  EXPECT_EQ(testsupport::readBytes(documents / "kept.txt"), "kept");
  EXPECT_TRUE(takeAlerts().empty());

  // The delete gesture itself is accepted and returns true even here. The refusal shows in the
  // alert, in the folder still on disk and in the row still listed.
  ASSERT_TRUE(table->userDeleteRowAtIndexPath(IndexPath::forRow(rowTitled(*list, "Downloads"))));
  EXPECT_TRUE(fs::is_directory(documents / "Downloads"));
  EXPECT_GE(rowTitled(*list, "Downloads"), 0);
  EXPECT_EQ(takeAlerts(), (std::vector<std::string>{"Delete Error|You cannot delete the Downloads folder|Dismiss|0"}));
}

TEST_F(FileManagerFilesTest, DownloadsFinishAndAreSuspendedAndSavedWithoutTheScreenEverBuilt) {
  // The answer to /slow.bin is withheld, so that download is still running when done.bin has
  // finished. Other targets get their bytes at once.
  testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    testsupport::TestHttpResponse answer{200, {{"Content-Type", "application/octet-stream"}}, "finished bytes"};
    answer.withhold = request.target == "/slow.bin";
    return answer;
  });
  // The manager is made directly and not through showFileManager, so no window or view exists
  // during the test.
  manager = FileManager::create();
  auto downloads = manager->downloadListProvider();
  // The slow download is started first, so done.bin can finish only if one stuck transfer does not
  // hold up the next. When it has finished it leaves the list, which brings the size down to one.
  downloads->downloadFileFileName(server.url("/slow.bin"), "slow.bin");
  downloads->downloadFileFileName(server.url("/done.bin"), "done.bin");
  // The finished download reports to the file manager, which has no tab bar yet.
  ASSERT_TRUE(
      platform::RunLoop::main().runUntil([&] { return downloads->downloads().size() == 1; }, testsupport::kPatience));
  EXPECT_EQ(testsupport::readBytes(DownloadManager::downloadsFolder() / "done.bin"), "finished bytes");
  // Leaving for the background (as at quit) suspends the running one and saves the list.
  manager->enterBackground();
  EXPECT_FALSE(manager->isViewLoaded());
  // A second manager is read from the list file, so these checks are about what was written to
  // disk and not what is still in memory.
  auto saved = DownloadManager::loadDownloadManagerFromFile(DownloadManager::listFilePath());
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->downloads().size(), 1u);
  EXPECT_EQ(saved->downloads()[0]->fileName, "slow.bin");
  // The loaded list has its own entries, so both lists are gone through, and an entry may have no
  // request. The server is local to this test while the manager belongs to the fixture, so
  // requests are cancelled before the server goes.
  for (const auto& d : {downloads, saved}) {
    for (const auto& entry : d->downloads()) {
      if (entry->fileRequest) entry->fileRequest->cancel();
    }
  }
}

}  // namespace
}  // namespace tandor

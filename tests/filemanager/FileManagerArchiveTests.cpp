// A tap on an archive in the Documents list extracts it beside itself on a worker thread and
// reports the result in an alert.
#include <gtest/gtest.h>

#include "tests/filemanager/FileManagerFixture.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/Patience.h"
#include "tests/support/StoredRarWriter.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;
using testing::FileManagerFixture;
using Contents = std::map<std::string, std::string>;

// Writes archives into the Documents folder, taps them as rows and compares the notice, the alert
// and the files that result.
class FileManagerArchiveTest : public FileManagerFixture {
 protected:
  // Shows Documents, taps the row titled `title`, and answers the notice shown meanwhile.
  std::string tap(const std::string& title) {
    manager->showTab(FileManager::kTabDocuments);
    // The archives are written straight to disk, so the list must be read again before the new row
    // can be found. An item's position in the provider's list is also its table row.
    manager->fileList()->refresh();
    auto items = manager->fileListProvider()->getItems();
    for (std::size_t row = 0; row < items.size(); ++row) {
      if (items[row]->description() == title) {
        manager->fileList()->currentListTable()->userSelectRowAtIndexPath(
            platform::IndexPath::forRow(static_cast<int>(row)));
        // Read directly after the tap, while the notice for the running work is still up. An empty
        // string means that no notice is shown.
        return manager->activityView()->isHidden() ? "" : manager->activityLabel()->text();
      }
    }
    // Records the failure without leaving the function, as the ASSERT macros cannot be used in a
    // function that returns a value.
    ADD_FAILURE() << "no row " << title;
    return "";
  }

  // Keeps the main run loop going while it waits. It counts the alerts on record, so those of an
  // earlier step have to be taken away first or they would satisfy the wait.
  bool waitForAlerts(std::size_t count) {
    return platform::RunLoop::main().runUntil([&] { return platform::AlertView::shownAlerts().size() >= count; },
                                              testsupport::kPatience);
  }
};

TEST_F(FileManagerArchiveTest, ExtractsEachKindBesideItselfAndReportsTheResult) {
  showFileManager();
  // One archive with all it should lead to. An empty contents means there is no folder to compare,
  // either because the archive is refused or because a .gz unpacks to a single file.
  struct Case {
    std::string title;
    std::function<void(const fs::path&)> make;
    std::string notice;
    std::string alert;
    fs::path output;
    Contents contents;
  };
  // The output name depends on the kind: a.rar.rar loses both endings and gives a, while x.tar.gz
  // loses just the last and gives x.tar. The refused archives are in the same table, so the loop
  // also shows that one failure does not disturb the next extraction.
  std::vector<Case> cases = {
      {"pics.zip",
       [](const fs::path& p) {
         testsupport::writeZip(p, {{"a/b.txt", "zipped"}});
       },
       "Unzipping file to folder\rpics",
       "Unzip Message|The zip file have been extracted to folder pics|Ok|99999",
       "pics",
       {{"a", "/"}, {"a/b.txt", "zipped"}}},
      {"a.rar.rar",
       [](const fs::path& p) {
         testsupport::writeStoredRar(p, {{"in/r.txt", "rar data"}});
       },
       "Unrar file to folder\ra",
       "Unrar Message|The RAR file have been extracted to folder a|Ok|99999",
       "a",
       {{"in", "/"}, {"in/r.txt", "rar data"}}},
      {"x.tar.gz",
       [](const fs::path& p) { testsupport::writeBytes(p, testsupport::gzipBytes("tar bytes")); },
       "Unzipping file to x.tar",
       "gunzip Message|The gz file have been extracted to x.tar|Ok|99999",
       "x.tar",
       {}},
      {"broken.zip",
       [](const fs::path& p) { testsupport::writeBytes(p, "not a zip"); },
       "Unzipping file to folder\rbroken",
       "Unzip Error|Error extraction from this zip file.|Ok|99999",
       "broken",
       {}},
      {"broken.rar",
       [](const fs::path& p) { testsupport::writeBytes(p, "not a rar"); },
       "Unrar file to folder\rbroken",
       "RAR Error|Unable to extract from this RAR file.|Ok|99999",
       "broken",
       {}},
      {"escape.rar",
       [](const fs::path& p) {
         // The first entry's path climbs out of the destination folder. It is left out and counted
         // in the alert, while the other entry is still extracted.
         testsupport::writeStoredRar(p, {{"../outside.txt", "x"}, {"kept.txt", "k"}});
       },
       "Unrar file to folder\rescape",
       "Unrar Message|The RAR file have been extracted to folder escape, but 1 entry was left out.|Ok|99999",
       "escape",
       {{"kept.txt", "k"}}},
      {"plain.gz",
       [](const fs::path& p) { testsupport::writeBytes(p, "plain text"); },
       "Unzipping file to plain",
       "gunzip Error|Error extraction from this gz file.|Ok|99999",
       "plain",
       {}},
  };
  for (const auto& c : cases) {
    c.make(documents / c.title);
    // Clears older alerts, so that waiting for one alert means waiting for this archive's.
    takeAlerts();
    EXPECT_EQ(tap(c.title), c.notice) << c.title;
    // The destination folder shows at once; a refused archive's worker may already have taken
    // its empty folder back, so that is checked once the result is in.
    bool extractsToAFolder = fs::path(c.title).extension() != ".gz";
    if (extractsToAFolder && !c.contents.empty()) {
      EXPECT_TRUE(fs::is_directory(documents / c.output)) << c.title;
    }
    ASSERT_TRUE(waitForAlerts(1)) << c.title;
    EXPECT_EQ(takeAlerts(), std::vector<std::string>{c.alert}) << c.title;
    EXPECT_TRUE(manager->activityView()->isHidden()) << c.title;
    if (extractsToAFolder && c.contents.empty()) {
      // A refused archive must not leave its empty destination folder behind.
      EXPECT_FALSE(fs::exists(documents / c.output)) << c.title;
    } else if (extractsToAFolder) {
      EXPECT_EQ(testsupport::folderContents(documents / c.output), c.contents) << c.title;
    }
  }
  // The .gz cases end in a file, not a folder, so the loop's folder checks pass them by and their
  // results are checked here. The refused one must leave no output file.
  EXPECT_EQ(testsupport::readBytes(documents / "x.tar"), "tar bytes");
  EXPECT_FALSE(fs::exists(documents / "plain"));
  EXPECT_FALSE(fs::exists(home.path() / "outside.txt"));
  EXPECT_FALSE(fs::exists(documents / "outside.txt"));
}

TEST_F(FileManagerArchiveTest, AVolumeSetWithAPartMissingAsksForAllParts) {
  showFileManager();
  // 5000 stored bytes cut at 2000 per volume make parts of 2000, 2000 and 1000, hence three files.
  // Removing the last leaves a set that starts well and then breaks off.
  auto parts =
      testsupport::writeStoredRarVolumes(documents / "set.part1.rar", {{"big.bin", std::string(5000, 'b')}}, 2000);
  ASSERT_EQ(parts.size(), 3u);
  fs::remove(parts[2]);
  tap("set.part1.rar");
  ASSERT_TRUE(waitForAlerts(1));
  EXPECT_EQ(takeAlerts(), std::vector<std::string>{"RAR Error|Unable to unrar. You may need all RAR multipart files to "
                                                   "be in same directory to unrar successfully.|Ok|99999"});
  EXPECT_FALSE(fs::exists(documents / "set.part1"));  // the folder made for it is taken back
}

TEST_F(FileManagerArchiveTest, TwoExtractionsRunAtOnce) {
  showFileManager();
  std::vector<testsupport::ZipEntry> many;
  // The fill letter runs through the alphabet and starts again, so entry 27 is filled with b like
  // entry 1.
  for (int i = 0; i < 200; ++i) many.push_back({"f" + std::to_string(i) + ".txt", std::string(1000, 'a' + i % 26)});
  testsupport::writeZip(documents / "one.zip", many);
  testsupport::writeStoredRar(documents / "two.rar", {{"t.txt", std::string(300000, 't')}});
  tap("one.zip");
  // The second tap comes without waiting for the first result, and the notice names the archive
  // tapped last.
  EXPECT_EQ(tap("two.rar"), "Unrar file to folder\rtwo");
  ASSERT_TRUE(waitForAlerts(2));
  // Either worker may finish first, so the alerts are compared as a set and not in order.
  std::set<std::string> results;
  for (const auto& alert : takeAlerts()) results.insert(alert);
  EXPECT_EQ(results, (std::set<std::string>{"Unzip Message|The zip file have been extracted to folder one|Ok|99999",
                                            "Unrar Message|The RAR file have been extracted to folder two|Ok|99999"}));
  EXPECT_EQ(testsupport::folderContents(documents / "one").size(), 200u);
  EXPECT_EQ(testsupport::readBytes(documents / "two" / "t.txt"), std::string(300000, 't'));
}

// The file manager goes (as at a quit) while it extracts an entry of 4 GiB: the extraction stops
// between blocks and drops that entry. A temporary that a killed program left is swept when the
// file manager is made again at the next start.
TEST_F(FileManagerArchiveTest, AQuitStopsALargeExtractionAndTheNextStartSweepsWhatAKilledOneLeft) {
  testsupport::RawZipEntry large;
  large.storedName = "large.bin";
  large.zip64 = true;
  // That is 4294967297 bytes, more than the 4294967295 that a 32-bit size field can state, which
  // is why the entry needs the zip64 form.
  large.zeroBytes = (4ull << 30) + 1;
  testsupport::writeRawZip(documents / "large.zip", {large});
  showFileManager();
  tap("large.zip");
  // Lists the temporary files in the destination folder. The error code keeps a folder that does
  // not exist yet from throwing; the list is then just empty.
  auto temporaries = [&] {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& file : fs::directory_iterator(documents / "large", ec)) {
      if (file.path().filename().string().starts_with(".tandor-extract-")) names.push_back(file.path().filename());
    }
    return names;
  };
  // Waits until a temporary exists, so the file manager is taken away in the middle of the entry
  // and not before the work has begun.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !temporaries().empty(); }, testsupport::kPatience,
                                     std::chrono::milliseconds(1)));
  manager->view()->removeFromSuperview();
  // The weak pointer shows whether the reset really dropped the last owner. If something else
  // still held the file manager, its destructor would not have run and the checks below would
  // prove nothing.
  std::weak_ptr<FileManager> gone = manager;
  manager.reset();
  ASSERT_TRUE(gone.expired());
  // No wait comes before this, so by the time the destructor returns the worker must have stopped
  // and removed its temporary.
  EXPECT_TRUE(temporaries().empty());
  EXPECT_FALSE(fs::exists(documents / "large" / "large.bin"));

  const std::string leftOver = ".tandor-extract-" + std::to_string(testsupport::processIdOfNone()) + "-0";
  // Does nothing if the folder is still there, and makes it again if it went with the stopped
  // extraction.
  fs::create_directories(documents / "large");
  testsupport::writeBytes(documents / "large" / leftOver, "killed half-way");
  showFileManager();
  // Polled, because the sweep need not be finished when the file manager is shown.
  EXPECT_TRUE(testsupport::waitUntil([&] { return temporaries().empty(); }, testsupport::kPatience,
                                     std::chrono::milliseconds(10)));
}

}  // namespace
}  // namespace tandor

// Downloads onto a disk too small for them: a real small file system mounted on the Downloads
// folder, so that the free space, the full disk and the inodes are the kernel's own.
#include <fstream>

#include "tests/files/downloads/DownloadManagerFixture.h"
#include "tests/support/SmallDisk.h"

namespace tandor::testing {

namespace fs = std::filesystem;

constexpr const char* kNoSpaceAlert =
    "Download Error|There is not enough free space on the device to download this file.";

// The files of the Downloads folder, hidden ones too.
std::vector<std::string> folderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class DownloadSpaceTest : public DownloadManagerTest {
 protected:
  void SetUp() override {
    DownloadManagerTest::SetUp();
    if (!disk.mounted()) GTEST_SKIP() << disk.problem();
  }
  // Downloads /big.bin as "big.bin" and answers once it has failed.
  std::shared_ptr<DownloadObject> downloadUntilFailed() {
    manager->downloadFileFileName(url("/big.bin"), "big.bin");
    auto entry = entryNamed("big.bin");
    EXPECT_TRUE(entry && runUntil([&] { return entry->status == DownloadObject::kPausedOrFailed; }));
    return entry;
  }

  testsupport::SmallDisk disk{DownloadManager::downloadsFolder(), 1 << 20, 16};
};

TEST_F(DownloadSpaceTest, AFileAnnouncedLargerThanTheFreeSpaceIsRefusedBeforeAByteIsWritten) {
  files["/big.bin"] = patternBytes(4 << 20);
  downloadUntilFailed();
  EXPECT_EQ(takeAlerts(), std::vector<std::string>{kNoSpaceAlert});
  EXPECT_TRUE(folderNames(downloads()).empty());
}

TEST_F(DownloadSpaceTest, AFileOfUnknownSizeThatFillsTheDiskLeavesNoPartialFile) {
  files["/big.bin"] = patternBytes(4 << 20);
  adjust = [](const testsupport::TestHttpRequest&, testsupport::TestHttpResponse& answer) { answer.chunked = true; };
  auto entry = downloadUntilFailed();
  EXPECT_EQ(takeAlerts(), std::vector<std::string>{kNoSpaceAlert});
  EXPECT_TRUE(folderNames(downloads()).empty());

  // Once there is room, a resume fetches it whole.
  files["/big.bin"] = patternBytes(300000);
  pressResume(entry);
  ASSERT_TRUE(waitUntilNoDownloads());
  EXPECT_TRUE(fileText(downloads() / "big.bin") == files["/big.bin"]);
}

TEST_F(DownloadSpaceTest, AMultiPartDownloadStopsAtAPartLargerThanTheFreeSpaceKeepingWholeParts) {
  files["/a.ts"] = patternBytes(300000, 1);
  files["/b.ts"] = patternBytes(4 << 20, 2);
  manager->downloadFilesFileName({url("/a.ts"), url("/b.ts")}, "film.ts");
  auto entry = entryNamed("film.ts");
  ASSERT_TRUE(entry && runUntil([&] { return entry->status == DownloadObject::kPausedOrFailed; }));
  EXPECT_EQ(takeAlerts(), std::vector<std::string>{kNoSpaceAlert});
  EXPECT_EQ(folderNames(downloads()), std::vector<std::string>{"Partial-film.ts"});
  EXPECT_TRUE(fileText(DownloadManager::partialFilePath("film.ts")) == files["/a.ts"]);
}

TEST_F(DownloadSpaceTest, ADiskOutOfInodesIsNamedAsNotEnoughSpace) {
  files["/small.bin"] = "small";
  for (int i = 0; fs::exists(downloads()) && i < 64; ++i) {
    std::ofstream filler(downloads() / ("filler-" + std::to_string(i)));
    if (!filler) break;
  }
  manager->downloadFileFileName(url("/small.bin"), "small.bin");
  auto entry = entryNamed("small.bin");
  ASSERT_TRUE(entry && runUntil([&] { return entry->status == DownloadObject::kPausedOrFailed; }));
  EXPECT_EQ(takeAlerts(), std::vector<std::string>{kNoSpaceAlert});
}

// At start-up the temporary files that no saved download continues are removed; the saved
// downloads' own stay for their resume.
TEST_F(DownloadSpaceTest, StartUpRemovesOnlyTheTemporaryFilesNoSavedDownloadNames) {
  files["/kept.bin"] = patternBytes(600000);
  auto requests = std::make_shared<int>(0);
  adjust = [requests](const testsupport::TestHttpRequest&, testsupport::TestHttpResponse& answer) {
    if (++*requests == 1) answer.cutAfterBodyBytes = 250000;
  };
  manager->downloadFileFileName(url("/kept.bin"), "kept.bin");
  auto entry = entryNamed("kept.bin");
  ASSERT_TRUE(entry && runUntil([&] { return entry->status == DownloadObject::kPausedOrFailed; }));
  platform::writeFileAtomically(downloads() / ".download-lost.bin", std::string(100000, 'x'));
  platform::writeFileAtomically(downloads() / "visible.bin", "mine");

  manager = DownloadManager::loadDownloadManagerFromFile(DownloadManager::listFilePath());
  ASSERT_TRUE(manager);
  EXPECT_EQ(folderNames(downloads()), (std::vector<std::string>{".download-kept.bin", "visible.bin"}));
  pressResume(entryNamed("kept.bin"));
  ASSERT_TRUE(waitUntilNoDownloads());
  EXPECT_TRUE(fileText(downloads() / "kept.bin") == files["/kept.bin"]);
  EXPECT_EQ(server.requests().back().header("Range"), "bytes=250000-");
}

// The part list of a multi-part download is written before its first part: on a full disk the
// download says so and stays in the list, and a resume once there is room fetches it whole.
TEST_F(DownloadSpaceTest, AMultiPartDownloadWhosePartListFindsNoRoomSaysSoAndStaysInTheList) {
  fs::path partLists = DownloadManager::partListPath("x").parent_path();
  auto fullLists = std::make_unique<testsupport::SmallDisk>(partLists, 64 << 10, 16);
  if (!fullLists->mounted()) GTEST_SKIP() << fullLists->problem();
  platform::writeFileAtomically(partLists / "filler", std::string(64 << 10, 'x'));
  auto parts = serveThreeParts();
  manager->downloadFilesFileName(parts, "film.ts");
  auto entry = entryNamed("film.ts");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->status, DownloadObject::kPausedOrFailed);
  EXPECT_EQ(takeAlerts(), std::vector<std::string>{kNoSpaceAlert});

  fullLists.reset();
  pressResume(entry);
  ASSERT_TRUE(waitUntilNoDownloads());
  EXPECT_TRUE(fileText(downloads() / "film.ts") == files["/a.ts"] + files["/b.ts"] + files["/c.ts"]);
}

}  // namespace tandor::testing

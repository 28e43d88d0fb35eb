// Zip archives as other makers write them -- zip64 fields, names without the UTF-8 flag, "./"
// entries, Unix modes and folder times -- extracted with the names, bytes, modes and times
// that bsdtar gives them; and an extraction stopped half-way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/archives/ArchiveEntryName.h"
#include "files/archives/ZipExtraction.h"
#include "platform/foundation/WorkerThread.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/Patience.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;
using testsupport::folderContents;
using testsupport::RawZipEntry;
using Contents = std::map<std::string, std::string>;

// "Version made by": the maker's system in the high byte.
constexpr std::uint16_t kMadeOnDos = 20;
constexpr std::uint16_t kMadeOnUnix = 3 << 8 | 30;
constexpr std::uint16_t kMadeOnNtfs = 11 << 8 | 20;

// A Unix maker's external attributes for a file or folder of mode `mode`.
constexpr std::uint32_t unixFile(unsigned mode) { return (0100000u | mode) << 16; }
constexpr std::uint32_t unixFolder(unsigned mode) { return (0040000u | mode) << 16; }

RawZipEntry entry(std::string name, std::string data, std::uint16_t madeBy = kMadeOnDos, std::uint32_t attributes = 0) {
  RawZipEntry e;
  e.storedName = std::move(name);
  e.data = std::move(data);
  e.madeBy = madeBy;
  e.externalAttributes = attributes;
  return e;
}

RawZipEntry zip64Entry(std::string name, std::string data) {
  auto e = entry(std::move(name), std::move(data));
  e.zip64 = true;
  return e;
}

TEST(ZipMakersTest, EachMakersFieldsAreReadAsTheyWereMeant) {
  struct Case {
    const char* what;
    std::vector<RawZipEntry> entries;
    Contents expected;
    std::size_t leftOut = 0;
  } cases[] = {
      {"sizes and offsets in zip64 fields only, zip64 end records",
       {zip64Entry("a.txt", "alpha"), zip64Entry("b/c.txt", "gamma")},
       {{"a.txt", "alpha"}, {"b", "/"}, {"b/c.txt", "gamma"}}},
      {"UTF-8 names without the flag, made on Unix",
       {entry("Café.txt", "c", kMadeOnUnix), entry("日本語.txt", "j", kMadeOnUnix)},
       {{"Café.txt", "c"}, {"日本語.txt", "j"}}},
      {"the same bytes made on DOS are code page 437", {entry("Café.txt", "c", kMadeOnDos)}, {{"Caf├⌐.txt", "c"}}},
      {"the same bytes made on NTFS are code page 437", {entry("Café.txt", "c", kMadeOnNtfs)}, {{"Caf├⌐.txt", "c"}}},
      {"a Unix name that is no UTF-8 is code page 437", {entry("Caf\x82.txt", "c", kMadeOnUnix)}, {{"Café.txt", "c"}}},
      {"a link made on Unix is left out, not made a file",
       {entry("link", "target.txt", kMadeOnUnix, 0120777u << 16),
        entry("target.txt", "t", kMadeOnUnix, unixFile(0644))},
       {{"target.txt", "t"}},
       1},
      {"a ./ entry names the destination itself",
       {entry("./", "", kMadeOnUnix, unixFolder(0755)), entry("./a.txt", "a", kMadeOnUnix, unixFile(0644))},
       {{"a.txt", "a"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempHome home;
    auto archive = home.path() / "a.zip";
    testsupport::writeRawZip(archive, c.entries);
    fs::create_directories(home.path() / "out");
    std::size_t leftOut = 99;
    EXPECT_EQ(archives::unzipArchive(archive, home.path() / "out", nullptr, &leftOut), c.leftOut == 0);
    EXPECT_EQ(leftOut, c.leftOut);
    EXPECT_EQ(folderContents(home.path() / "out"), c.expected);
  }
}

// The process's umask for the life of the object.
class Umask {
 public:
  explicit Umask(mode_t mask) : previous_(::umask(mask)) {}
  ~Umask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

unsigned modeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 01000000;
}

std::time_t modifiedOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mtim.tv_sec : -1;
}

// Modes made on Unix are kept, masked by the umask (so never more open than stored or than the
// umask lets files be); other makers' files get 0644 less the umask. Folders get their recorded
// modes and times once their files are in them, even a folder that nobody may write into.
TEST(ZipMakersTest, UnixModesAreKeptWithinTheUmaskAndFoldersGetTheirsAfterTheirFiles) {
  constexpr std::int32_t kFolderTime = 1500000000;
  constexpr std::int32_t kFileTime = 1400000000;
  auto dated = [](RawZipEntry e, std::int32_t time) {
    e.extraFields = testsupport::extendedTimestampField(time);
    return e;
  };
  std::vector<RawZipEntry> entries{
      entry("secret.txt", "s", kMadeOnUnix, unixFile(0600)),
      entry("run.sh", "#!/bin/sh\n", kMadeOnUnix, unixFile(0755)),
      entry("shared.txt", "o", kMadeOnUnix, unixFile(0666)),
      entry("setuid", "u", kMadeOnUnix, unixFile(04755)),
      entry("dos.txt", "d", kMadeOnDos),
      dated(entry("locked/", "", kMadeOnUnix, unixFolder(0500)), kFolderTime),
      dated(entry("locked/inner/", "", kMadeOnUnix, unixFolder(0700)), kFolderTime),
      dated(entry("locked/inner/f.txt", "f", kMadeOnUnix, unixFile(0644)), kFileTime),
  };
  struct Case {
    mode_t umask;
    std::map<std::string, unsigned> modes;
  } cases[] = {
      {022,
       {{"secret.txt", 0600},
        {"run.sh", 0755},
        {"shared.txt", 0644},
        {"setuid", 0755},
        {"dos.txt", 0644},
        {"locked", 0500},
        {"locked/inner", 0700},
        {"locked/inner/f.txt", 0644}}},
      {077,
       {{"secret.txt", 0600},
        {"run.sh", 0700},
        {"shared.txt", 0600},
        {"setuid", 0700},
        {"dos.txt", 0600},
        {"locked", 0500},
        {"locked/inner", 0700},
        {"locked/inner/f.txt", 0600}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    testsupport::TempHome home;
    auto out = home.path() / "out";
    testsupport::writeRawZip(home.path() / "m.zip", entries);
    fs::create_directories(out);
    {
      Umask mask(c.umask);
      EXPECT_TRUE(archives::unzipArchive(home.path() / "m.zip", out));
    }
    for (const auto& [name, mode] : c.modes) EXPECT_EQ(modeOf(out / name), mode) << name;
    EXPECT_EQ(modifiedOf(out / "locked"), kFolderTime);
    EXPECT_EQ(modifiedOf(out / "locked" / "inner"), kFolderTime);
    EXPECT_EQ(modifiedOf(out / "locked" / "inner" / "f.txt"), kFileTime);
    EXPECT_EQ(testsupport::readBytes(out / "locked" / "inner" / "f.txt"), "f");
    fs::permissions(out / "locked", fs::perms::owner_all);  // so that the folder can be removed
  }
}

// The free-inode check counts the folders that the entries need beside the files: each of
// these files lies in a folder of its own.
TEST(ZipMakersTest, TheFreeInodeCheckCountsTheFoldersEntriesNeed) {
  testsupport::TempHome home;
  testsupport::SmallDisk disk(home.path() / "disk", 4 << 20, 40);
  if (!disk.mounted()) GTEST_SKIP() << disk.problem();
  std::vector<RawZipEntry> entries;
  for (int i = 0; i < 25; ++i) entries.push_back(entry("d" + std::to_string(i) + "/f", "x"));
  testsupport::writeRawZip(home.path() / "folders.zip", entries);
  archives::ExtractionProblem problem{};
  EXPECT_FALSE(archives::unzipArchive(home.path() / "folders.zip", home.path() / "disk", &problem));
  EXPECT_EQ(problem, archives::ExtractionProblem::NoSpace);
  EXPECT_TRUE(fs::is_empty(home.path() / "disk"));
}

// An entry of 4 GiB and 1 byte and an entry after it, both with zip64 fields: zeros, deflated
// into a few megabytes and extracted as a hole, so that neither file takes room on the disk.
class LargeZipTest : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kLargeSize = (4ull << 30) + 1;

  void SetUp() override {
    auto large = zip64Entry("large.bin", "");
    large.zeroBytes = kLargeSize;
    testsupport::writeRawZip(archive, {large, zip64Entry("after.txt", "after")});
  }

  testsupport::TempHome home;
  fs::path archive = home.path() / "large.zip";
  fs::path out = home.path() / "out";
};

TEST_F(LargeZipTest, AnEntryOverFourGiBAndOneAfterItAreExtractedWhole) {
  fs::create_directories(out);
  ASSERT_TRUE(archives::unzipArchive(archive, out));
  EXPECT_EQ(fs::file_size(out / "large.bin"), kLargeSize);
  EXPECT_EQ(testsupport::readBytes(out / "after.txt"), "after");
  struct stat info {};
  ASSERT_EQ(::stat((out / "large.bin").c_str(), &info), 0);
  EXPECT_LT(info.st_blocks * 512, 1 << 20) << "the zeros are a hole";
}

// A stop request of the extraction's thread (the program quits) is seen between blocks: the
// entry being written is dropped, no temporary file stays, and nothing after it is written.
TEST_F(LargeZipTest, AStopRequestDropsTheEntryBeingWrittenAndEndsTheExtraction) {
  fs::create_directories(out);
  archives::ExtractionProblem problem{};
  bool extracted = true;
  platform::WorkerThread thread;
  thread.start([&] { extracted = archives::unzipArchive(archive, out, &problem); });
  auto writing = [&] {
    for (const auto& file : fs::directory_iterator(out)) {
      if (file.path().filename().string().starts_with(".tandor-extract-")) return true;
    }
    return false;
  };
  ASSERT_TRUE(testsupport::waitUntil([&] { return writing() || thread.isFinished(); }, testsupport::kPatience,
                                     std::chrono::milliseconds(1)));
  thread.cancel();
  thread.join();
  EXPECT_FALSE(extracted);
  EXPECT_EQ(problem, archives::ExtractionProblem::Stopped);
  EXPECT_TRUE(fs::is_empty(out));
}

}  // namespace
}  // namespace tandor

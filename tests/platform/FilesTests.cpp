#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "tests/support/TempHome.h"

using namespace platform;

namespace {
// What each fsync of this program synced: a file, or a folder with the names it held then.
struct Sync {
  std::string path;
  bool isFolder = false;
  std::vector<std::string> names;
};
std::mutex syncsMutex;
std::vector<Sync> syncs;

std::vector<Sync> syncsSoFar() {
  std::lock_guard lock(syncsMutex);
  return syncs;
}
}  // namespace

// This program's own fsync stands in front of the C library's (the platform libraries are linked
// into it statically): it notes what is synced, then syncs for real.
extern "C" int fsync(int fd) {
  char target[PATH_MAX] = {};
  auto link = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
  struct stat info {};
  ::fstat(fd, &info);
  Sync sync{n > 0 ? std::string(target, static_cast<size_t>(n)) : "", S_ISDIR(info.st_mode), {}};
  if (sync.isFolder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sync.path, ec)) {
      sync.names.push_back(entry.path().filename().string());
    }
  }
  {
    std::lock_guard lock(syncsMutex);
    syncs.push_back(std::move(sync));
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

class FilesTest : public ::testing::Test {
 protected:
  testsupport::TempHome home;
};

TEST_F(FilesTest, AnAtomicWriteSyncsTheFileThenItsFolderAfterTheRename) {
  auto target = AppFolders::library() / "saved.plist";
  auto before = syncsSoFar().size();
  ASSERT_TRUE(writeFileAtomically(target, std::string_view("contents")));
  auto after = syncsSoFar();
  std::vector<Sync> mine(after.begin() + static_cast<long>(before), after.end());
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_FALSE(mine[0].isFolder);
  EXPECT_NE(mine[0].path.find("saved.plist.tmp-"), std::string::npos) << mine[0].path;
  EXPECT_TRUE(mine[1].isFolder);
  EXPECT_EQ(std::filesystem::path(mine[1].path), std::filesystem::canonical(AppFolders::library()));
  auto& names = mine[1].names;
  EXPECT_NE(std::find(names.begin(), names.end(), "saved.plist"), names.end()) << "synced after the rename";
  EXPECT_TRUE(std::none_of(names.begin(), names.end(), [](const auto& n) { return n.find(".tmp-") != n.npos; }));
}

TEST_F(FilesTest, LeftoversOfUnfinishedWritesAreRemovedAtStart) {
  pid_t gone = 4194303;
  while (gone > 1 && (::kill(gone, 0) == 0 || errno == EPERM)) --gone;
  const std::string stale = ".tmp-" + std::to_string(gone) + "-7";
  const std::vector<std::filesystem::path> leftovers = {
      AppFolders::preferences() / ("defaults.plist" + stale),
      AppFolders::documents() / "sub" / ("history.plist" + stale),
      AppFolders::library() / ("Cookies.plist.tmp-" + std::to_string(::getpid()) + "-0"),
  };
  const std::vector<std::filesystem::path> kept = {
      AppFolders::preferences() / "defaults.plist",
      AppFolders::documents() / "notes.tmp-draft",
      AppFolders::documents() / "report.tmp-12-3b",
      AppFolders::documents() / ("writing.plist.tmp-" + std::to_string(::getppid()) + "-1"),  // its writer runs
  };
  for (const auto& path : leftovers) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "partial";
  }
  for (const auto& path : kept) std::ofstream(path) << "whole";

  AppFolders::setHome(home.path());
  for (const auto& path : leftovers) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/SaveBehind.h"
#include "platform/foundation/SavedFiles.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/Patience.h"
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

// Holds the fsync of a file whose name has `prefix` until let go, so that a test can act while a
// write is under way on another thread. Let go at the latest when the hold ends.
class SyncHold {
 public:
  explicit SyncHold(std::string prefix) {
    std::lock_guard lock(mutex());
    prefix_() = std::move(prefix);
    held_() = false;
  }
  ~SyncHold() { letGo(); }
  bool isHolding() {
    std::lock_guard lock(mutex());
    return held_();
  }
  void letGo() {
    std::lock_guard lock(mutex());
    prefix_().clear();
    changed().notify_all();
  }
  // Called by fsync: waits while a hold for `name` lasts.
  static void wait(const std::string& name) {
    std::unique_lock lock(mutex());
    if (prefix_().empty() || !name.starts_with(prefix_())) return;
    held_() = true;
    const std::string prefix = prefix_();
    changed().wait(lock, [&] { return prefix_() != prefix; });
  }

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::condition_variable& changed() {
    static std::condition_variable c;
    return c;
  }
  static std::string& prefix_() {
    static std::string p;
    return p;
  }
  static bool& held_() {
    static bool h = false;
    return h;
  }
};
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
  const std::string name = std::filesystem::path(sync.path).filename().string();
  {
    std::lock_guard lock(syncsMutex);
    syncs.push_back(std::move(sync));
  }
  SyncHold::wait(name);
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

namespace {
// A process id that runs nowhere on this machine.
pid_t processThatIsGone() {
  pid_t gone = 4194303;
  while (gone > 1 && (::kill(gone, 0) == 0 || errno == EPERM)) --gone;
  return gone;
}

void makeFile(const std::filesystem::path& path, const char* contents) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << contents;
}
}  // namespace

// The sweep at start touches only the program's own temporary files: those in its caches and
// temporary folder, those beside a saved file that is read (here the defaults), and the uploads
// into Downloads whose process has gone. A file of the user's named like one, in Documents or
// below it, stays; so does an upload whose process still runs.
TEST_F(FilesTest, OnlyTheProgramsOwnUnfinishedWritesAreRemoved) {
  const std::string stale = ".tmp-" + std::to_string(processThatIsGone()) + "-7";
  const std::string staleUpload = ".upload-" + std::to_string(processThatIsGone()) + "-2";
  const auto downloads = AppFolders::documents() / "Downloads";
  const std::vector<std::filesystem::path> leftovers = {
      AppFolders::preferences() / ("defaults.plist" + stale),
      AppFolders::caches() / "WebEngine" / ("state" + stale),
      AppFolders::temporary() / ("upload" + stale),
      AppFolders::preferences() / ("defaults.plist.tmp-" + std::to_string(::getpid()) + "-0"),
      downloads / staleUpload,
  };
  const std::vector<std::filesystem::path> kept = {
      downloads / (".upload-" + std::to_string(::getppid()) + "-1"),  // its process runs
      downloads / (".upload-" + std::to_string(::getpid()) + "-1"),   // this one's, still being written
      downloads / ".upload-notes",
      downloads / ("x" + staleUpload),
      downloads / "sub" / staleUpload,
      AppFolders::documents() / staleUpload,
      AppFolders::documents() / ("thesis" + stale),
      AppFolders::documents() / "sub" / ("history.plist" + stale),
      AppFolders::documents() / ("history.plist" + stale),  // not read in this test
      AppFolders::preferences() / ("other.plist" + stale),  // beside no file that is read
      AppFolders::documents() / "notes.tmp-draft",
      AppFolders::temporary() / ("writing.plist.tmp-" + std::to_string(::getppid()) + "-1"),  // its writer runs
  };
  for (const auto& path : leftovers) makeFile(path, "partial");
  for (const auto& path : kept) makeFile(path, "whole");

  AppFolders::setHome(home.path());
  UserDefaults::standard();  // read at start, as the program does
  for (const auto& path : leftovers) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

// A saved file read on one thread while another thread saves it: the save's temporary file, of
// this process and still being written, is no leftover, and the save lands whole.
TEST_F(FilesTest, ReadingASavedFileLeavesItsWriteUnderWayOnAnotherThreadToFinish) {
  auto file = AppFolders::preferences() / "held.plist";
  makeFile(file, "old");
  std::atomic<bool> written{false};
  {
    std::jthread writer;  // joined after the hold below has let the write go on
    SyncHold hold("held.plist.tmp-");
    writer = std::jthread([&] { written = writeFileAtomically(file, std::string_view("new")); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return hold.isHolding(); })) << "the write never reached its sync";
    auto bytes = readSavedFile(file);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "old");
  }
  EXPECT_TRUE(written);
  auto bytes = readFile(file);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "new");
  auto notSaved = filesNotSaved();
  EXPECT_TRUE(std::find(notSaved.begin(), notSaved.end(), file) == notSaved.end()) << "the save was reported failed";
}

TEST_F(FilesTest, UnfinishedWritesOfOneFileAreRemovedBesideItOnly) {
  const std::string stale = ".tmp-" + std::to_string(processThatIsGone()) + "-3";
  auto file = AppFolders::documents() / "history.plist";
  const std::vector<std::filesystem::path> kept = {
      AppFolders::documents() / ("history.plist.bak" + stale),
      AppFolders::documents() / ("thesis" + stale),
      AppFolders::documents() / "sub" / ("history.plist" + stale),
  };
  makeFile(AppFolders::documents() / ("history.plist" + stale), "partial");
  for (const auto& path : kept) makeFile(path, "whole");

  removeUnfinishedWritesOf(file);
  EXPECT_FALSE(std::filesystem::exists(AppFolders::documents() / ("history.plist" + stale)));
  for (const auto& path : kept) EXPECT_TRUE(std::filesystem::exists(path)) << path;
}

TEST_F(FilesTest, ReadingAFolderOrAMissingFileSaysWhyWithoutThrowing) {
  std::filesystem::create_directories(AppFolders::documents() / "folder.plist");
  std::error_code error;
  EXPECT_FALSE(readFile(AppFolders::documents() / "folder.plist", error));
  EXPECT_EQ(error, std::errc::is_a_directory);
  EXPECT_FALSE(readFile(AppFolders::documents() / "missing.plist", error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  makeFile(AppFolders::documents() / "whole.plist", "contents");
  auto bytes = readFile(AppFolders::documents() / "whole.plist", error);
  ASSERT_TRUE(bytes);
  EXPECT_FALSE(error);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "contents");
}

TEST_F(FilesTest, AMoveWithoutReplacingLeavesAnythingAtTheTargetAlone) {
  namespace fs = std::filesystem;
  auto folder = AppFolders::documents();
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> makeTarget;  // nullptr: nothing there
  };
  const std::vector<Case> cases = {
      {"nothing there", nullptr},
      {"a file", [](const fs::path& p) { makeFile(p, "older"); }},
      {"a folder", [](const fs::path& p) { fs::create_directories(p); }},
      {"a link to nowhere", [](const fs::path& p) { fs::create_symlink("/nowhere", p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    makeFile(folder / "from", "new bytes");
    if (c.makeTarget) c.makeTarget(folder / "to");
    auto error = moveWithoutReplacing(folder / "from", folder / "to");
    if (!c.makeTarget) {
      EXPECT_FALSE(error);
      EXPECT_FALSE(fs::exists(folder / "from"));
      auto bytes = readFile(folder / "to");
      ASSERT_TRUE(bytes);
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "new bytes");
      continue;
    }
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_TRUE(fs::exists(folder / "from"));
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder / "to")));
    if (fs::is_regular_file(fs::symlink_status(folder / "to"))) {
      auto bytes = readFile(folder / "to");
      ASSERT_TRUE(bytes);
      EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "older");
    }
  }
}

namespace {
unsigned modeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
}  // namespace

// What the program saves is its owner's alone: a new file 0600 in folders made 0700 (the home's
// too), and a file the person gave another mode keeps it when it is saved over.
TEST_F(FilesTest, SavedFilesAndTheirNewFoldersAreTheOwnersAloneAndAReplacedFileKeepsItsMode) {
  for (const auto& folder : {AppFolders::documents(), AppFolders::library(), AppFolders::temporary()}) {
    EXPECT_EQ(modeOf(folder), 0700u) << folder;
  }
  struct Case {
    const char* name;
    std::optional<unsigned> madeBefore;  // the mode the person gave the file, if it is there
    unsigned expected;
  };
  const Case cases[] = {
      {"new/inside/fresh.plist", std::nullopt, 0600},
      {"private.plist", 0600, 0600},
      {"shared.plist", 0644, 0644},
      {"readonly.plist", 0400, 0400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = AppFolders::documents() / c.name;
    if (c.madeBefore) {
      makeFile(file, "before");
      std::filesystem::permissions(file, static_cast<std::filesystem::perms>(*c.madeBefore));
    }
    ASSERT_TRUE(writeFileAtomically(file, std::string_view("after")));
    EXPECT_EQ(contentsOf(file), "after");
    EXPECT_EQ(modeOf(file), c.expected);
  }
  EXPECT_EQ(modeOf(AppFolders::documents() / "new"), 0700u);
  EXPECT_EQ(modeOf(AppFolders::documents() / "new" / "inside"), 0700u);
}

namespace {
ino_t inodeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}
}  // namespace

// A save of the bytes the file already holds leaves the file as it is (no new file renamed over
// it, no flush); any other bytes replace it, whatever their size. A cache's file is replaced
// even with the same bytes: its time tells its age.
TEST_F(FilesTest, ASaveOfTheBytesTheFileHoldsLeavesItAlone) {
  struct Case {
    const char* name;
    const char* before;
    std::string_view after;
    bool cache;
    bool leftAlone;
  };
  const Case cases[] = {
      {"the same bytes", "state 1", "state 1", false, true},
      {"nothing over nothing", "", "", false, true},
      {"other bytes of the same size", "state 1", "state 2", false, false},
      {"the same bytes and more", "state 1", "state 1 and more", false, false},
      {"fewer bytes", "state 1", "state", false, false},
      {"nothing over something", "state 1", "", false, false},
      {"a cache's same bytes", "state 1", "state 1", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = AppFolders::documents() / "saved.plist";
    ASSERT_TRUE(writeFileAtomically(file, std::string_view(c.before)));
    const ino_t before = inodeOf(file);
    const auto syncsBefore = syncsSoFar().size();
    ASSERT_TRUE(c.cache ? replaceFile(file, c.after) : writeFileAtomically(file, c.after));
    EXPECT_EQ(contentsOf(file), c.after);
    EXPECT_EQ(inodeOf(file) == before, c.leftAlone);
    if (c.leftAlone) {
      EXPECT_EQ(syncsSoFar().size(), syncsBefore);
    }
    EXPECT_EQ(modeOf(file), 0600u);
  }
  // A saved file longer than one block that differs only in its last byte is replaced.
  const auto large = AppFolders::documents() / "large.plist";
  std::string bytes(200000, 'x');
  ASSERT_TRUE(writeFileAtomically(large, bytes));
  const ino_t before = inodeOf(large);
  ASSERT_TRUE(writeFileAtomically(large, bytes));
  EXPECT_EQ(inodeOf(large), before);
  bytes.back() = 'y';
  ASSERT_TRUE(writeFileAtomically(large, bytes));
  EXPECT_NE(inodeOf(large), before);
  EXPECT_EQ(contentsOf(large), bytes);
}

// A saved file that is a symbolic link stays one: the file it names is replaced (atomically,
// beside it), whether it was there or not, through relative links and chains of them; links that
// lead round in a loop are not written and say so.
TEST_F(FilesTest, ASavedFileThatIsALinkIsWrittenThroughToTheFileItNames) {
  const auto elsewhere = home.path() / "elsewhere";
  std::filesystem::create_directories(elsewhere);
  struct Case {
    const char* link;
    std::string target;        // what the link holds
    const char* targetBefore;  // the target's contents, nullptr when it is not there
    std::filesystem::path written;
  };
  const auto documents = AppFolders::documents();
  const std::vector<Case> cases = {
      {"absolute.plist", (elsewhere / "a.plist").string(), "old", elsewhere / "a.plist"},
      {"dangling.plist", (elsewhere / "b.plist").string(), nullptr, elsewhere / "b.plist"},
      {"relative.plist", "../elsewhere/c.plist", "old", elsewhere / "c.plist"},
      {"chained.plist", "absolute.plist", "old", elsewhere / "a.plist"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    if (c.targetBefore) makeFile(c.written, c.targetBefore);
    const auto link = documents / c.link;
    std::filesystem::create_symlink(c.target, link);
    ASSERT_TRUE(writeFileAtomically(link, std::string_view(c.link)));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), c.target);
    EXPECT_EQ(contentsOf(c.written), c.link);
    for (const auto& entry : std::filesystem::directory_iterator(c.written.parent_path())) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
  }
  std::filesystem::create_symlink("loop-b.plist", documents / "loop-a.plist");
  std::filesystem::create_symlink("loop-a.plist", documents / "loop-b.plist");
  EXPECT_FALSE(writeFileAtomically(documents / "loop-a.plist", std::string_view("x")));
  EXPECT_TRUE(std::filesystem::is_symlink(documents / "loop-a.plist"));
  auto unsaved = filesNotSaved();
  EXPECT_NE(std::find(unsaved.begin(), unsaved.end(), documents / "loop-a.plist"), unsaved.end());
}

// A file saved behind the calling thread: saves asked for in a row come to one write of the
// newest, made off the thread that asked; destroying the saver writes what still waits; a write
// that fails says so.
namespace {
std::filesystem::path savedFile() { return AppFolders::documents() / "store.plist"; }
Data dataOf(const std::string& text) { return Data(text.begin(), text.end()); }
}  // namespace

TEST_F(FilesTest, SavesInARowComeToOneWriteOfTheNewestMadeOffTheCallingThread) {
  platform::SaveBehind saver;
  std::atomic<int> made{0};
  std::atomic<bool> madeHere{false};
  const auto caller = std::this_thread::get_id();
  for (int i = 0; i < 50; ++i) {
    saver.save(savedFile(), [&, i] {
      ++made;
      if (std::this_thread::get_id() == caller) madeHere = true;
      return dataOf("save " + std::to_string(i));
    });
  }
  EXPECT_TRUE(runUntil([&] { return contentsOf(savedFile()) == "save 49"; })) << contentsOf(savedFile());
  EXPECT_LT(made.load(), 50);
  EXPECT_FALSE(madeHere.load());
}

TEST_F(FilesTest, WhatWaitsIsWrittenByFlushAndWhenTheSaverGoes) {
  {
    platform::SaveBehind saver;
    saver.save(savedFile(), [] { return dataOf("flushed"); });
    EXPECT_TRUE(saver.flush());
    EXPECT_EQ(contentsOf(savedFile()), "flushed");
    saver.save(savedFile(), [] { return dataOf("at the end"); });
  }
  EXPECT_EQ(contentsOf(savedFile()), "at the end");
}

TEST_F(FilesTest, AWriteThatFailsIsReportedByFlush) {
  // A regular file where the folder should be.
  std::ofstream(platform::AppFolders::documents() / "blocked") << "x";
  platform::SaveBehind saver;
  saver.save(platform::AppFolders::documents() / "blocked" / "store.plist", [] { return dataOf("lost"); });
  EXPECT_FALSE(saver.flush());
}

#include <gtest/gtest.h>

#include <sys/fsuid.h>

#include <algorithm>
#include <fstream>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/SavedFiles.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/CookieStore.h"
#include "tests/support/TempHome.h"

using namespace platform;

namespace {
std::vector<std::filesystem::path> setAsideCopiesOf(const std::filesystem::path& file) {
  std::vector<std::filesystem::path> copies;
  const std::string prefix = file.filename().string() + ".corrupt-";
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) copies.push_back(entry.path());
  }
  return copies;
}

std::string contentsOf(const std::filesystem::path& file) {
  auto bytes = readFile(file);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

void writeBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Reads on this thread as a user without rights to files of mode 000: the test may run as root,
// whom no permission stops. Elsewhere nothing changes, and an ordinary user is stopped anyway.
class ReadingAsAnotherUser {
 public:
  // The other user can reach the files below `home`, but not read those of mode 000.
  explicit ReadingAsAnotherUser(const std::filesystem::path& home) {
    std::filesystem::permissions(home, std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    previous_ = ::setfsuid(65534);
  }
  ~ReadingAsAnotherUser() { ::setfsuid(static_cast<uid_t>(previous_)); }

 private:
  int previous_ = 0;
};

struct Expected {
  static constexpr const char* archiveClassName = "Expected";
  static std::shared_ptr<Expected> initWithCoder(KeyedUnarchiver&) { return std::make_shared<Expected>(); }
};

std::string truncatedArchive() {
  auto bytes = KeyedArchiver::archivedDataWithRootObject(Value(Dictionary{{"tabs", Value(Array{Value("a")})}}));
  return std::string(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
}
}  // namespace

class SavedFilesTest : public ::testing::Test {
 protected:
  testsupport::TempHome home;
};

// Truncated, random or foreign contents: the file is moved aside whole, nothing is read, and a
// save afterwards no longer overwrites it.
TEST_F(SavedFilesTest, ACorruptArchiveIsSetAsideWholeBeforeTheNextSave) {
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"truncated", truncatedArchive()},
      {"random bytes", std::string("\x13\x37garbage\x00\xff", 11)},
      {"a property list but no archive",
       [] {
         auto plain = Value(Dictionary{{"x", 1}}).toPlist();
         return std::string(plain.begin(), plain.end());
       }()},
      {"empty", ""},
  };
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    auto file = AppFolders::documents() / (std::string(what) + ".plist");
    writeBytes(file, bytes);
    EXPECT_FALSE(KeyedUnarchiver::unarchiveRootObjectFromFile(file));
    EXPECT_FALSE(std::filesystem::exists(file));
    auto copies = setAsideCopiesOf(file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(contentsOf(copies[0]), bytes);

    ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(Value(Dictionary{}), file));
    EXPECT_EQ(contentsOf(copies[0]), bytes);
  }
}

TEST_F(SavedFilesTest, TwoCorruptCopiesOfOneFileKeepApart) {
  auto file = AppFolders::documents() / "history.plist";
  for (const char* bytes : {"first", "second"}) {
    writeBytes(file, bytes);
    EXPECT_FALSE(readSavedPropertyList(file));
  }
  auto copies = setAsideCopiesOf(file);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_NE(contentsOf(copies[0]), contentsOf(copies[1]));
}

TEST_F(SavedFilesTest, AnArchiveOfAnotherClassIsSetAsideByTheDecoderOfItsFile) {
  auto file = AppFolders::documents() / ".downloads";
  ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(Value(Dictionary{{"$class", Value("Other")}}), file));
  EXPECT_FALSE(KeyedUnarchiver::decodeRootObjectFromFile<Expected>(file));
  EXPECT_EQ(setAsideCopiesOf(file).size(), 1u);

  ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(Value(Dictionary{{"$class", Value("Expected")}}), file));
  EXPECT_TRUE(KeyedUnarchiver::decodeRootObjectFromFile<Expected>(file));
  EXPECT_EQ(setAsideCopiesOf(file).size(), 1u);
}

// A folder in a saved file's place, or a file where its folder should be, reads as missing
// without throwing and without anything being moved or removed.
TEST_F(SavedFilesTest, AnUnreadableFileReadsAsMissingAndIsLeftAlone) {
  auto folder = AppFolders::documents() / "webviews.plist";
  std::filesystem::create_directories(folder / "inside");
  EXPECT_FALSE(readSavedFile(folder));
  EXPECT_FALSE(KeyedUnarchiver::unarchiveRootObjectFromFile(folder));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
  EXPECT_TRUE(setAsideCopiesOf(folder).empty());

  writeBytes(AppFolders::documents() / ".playlists", "a file, not a folder");
  EXPECT_FALSE(readSavedFile(AppFolders::documents() / ".playlists" / "Favorites"));
  EXPECT_EQ(contentsOf(AppFolders::documents() / ".playlists"), "a file, not a folder");
}

// A saved file that is there but cannot be read (no permission) holds what is unknown: it is read
// as missing, but no save of this run replaces it, each is counted as not saved, and a file that
// can be read is saved as usual.
TEST_F(SavedFilesTest, AFileThatCannotBeReadIsNeverWrittenOverInThisRun) {
  const std::vector<std::pair<const char*, std::function<bool(const std::filesystem::path&)>>> readers = {
      {"property list", [](const auto& file) { return readSavedPropertyList(file).has_value(); }},
      {"keyed archive",
       [](const auto& file) { return KeyedUnarchiver::unarchiveRootObjectFromFile(file).has_value(); }},
  };
  const auto archive = KeyedArchiver::archivedDataWithRootObject(Value(Dictionary{{"tabs", Value(Array{Value("a")})}}));
  const std::string kept(archive.begin(), archive.end());
  for (const auto& [what, read] : readers) {
    SCOPED_TRACE(what);
    auto file = AppFolders::documents() / (std::string(what) + ".plist");
    writeBytes(file, kept);
    std::filesystem::permissions(file, std::filesystem::perms::none);
    {
      ReadingAsAnotherUser reading(home.path());
      EXPECT_FALSE(read(file));
    }
    EXPECT_FALSE(KeyedArchiver::archiveRootObjectToFile(Value(Dictionary{}), file));
    EXPECT_FALSE(writeFileAtomically(file, std::string_view("empty")));
    std::filesystem::permissions(file, std::filesystem::perms::owner_read);
    EXPECT_EQ(contentsOf(file), kept);
    EXPECT_TRUE(setAsideCopiesOf(file).empty());
    auto unsaved = filesNotSaved();
    EXPECT_NE(std::find(unsaved.begin(), unsaved.end(), file), unsaved.end());
  }
  auto readable = AppFolders::documents() / "readable.plist";
  EXPECT_TRUE(writeFileAtomically(readable, std::string_view("x")));
  EXPECT_TRUE(readSavedFile(readable));
  EXPECT_TRUE(writeFileAtomically(readable, std::string_view("y")));
}

// A saved file larger than any the program writes is not read at all (a huge one took minutes and
// gigabytes to parse) but set aside whole, and the program goes on without it.
TEST_F(SavedFilesTest, AFileLargerThanAnyTheProgramSavesIsSetAsideUnread) {
  auto file = AppFolders::documents() / "history.plist";
  writeBytes(file, "bplist00");
  std::filesystem::resize_file(file, kLargestSavedFile + 1);  // sparse: no time spent writing it
  EXPECT_FALSE(readSavedPropertyList(file));
  EXPECT_FALSE(std::filesystem::exists(file));
  auto copies = setAsideCopiesOf(file);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(std::filesystem::file_size(copies[0]), kLargestSavedFile + 1);
  EXPECT_TRUE(KeyedArchiver::archiveRootObjectToFile(Value(Dictionary{}), file));
  EXPECT_TRUE(KeyedUnarchiver::unarchiveRootObjectFromFile(file));
}

TEST_F(SavedFilesTest, CorruptDefaultsAndCookiesAreSetAsideWhenTheHomeIsSet) {
  auto defaults = AppFolders::preferences() / "defaults.plist";
  auto cookies = AppFolders::library() / "Cookies.plist";
  writeBytes(defaults, "not a property list");
  auto wrongRoot = Value(Dictionary{{"x", 1}}).toPlist();  // cookies are an array
  writeBytes(cookies, std::string(wrongRoot.begin(), wrongRoot.end()));
  AppFolders::setHome(home.path());
  UserDefaults::standard();
  CookieStore::shared();
  for (const auto& file : {defaults, cookies}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(setAsideCopiesOf(file).size(), 1u);
  }
  UserDefaults::standard().setString("kept", "yes");
  EXPECT_TRUE(UserDefaults::standard().synchronize());
  EXPECT_EQ(contentsOf(setAsideCopiesOf(defaults)[0]), "not a property list");
}

TEST_F(SavedFilesTest, FoldersInPlaceOfDefaultsAndCookiesLeaveTheProgramRunning) {
  std::filesystem::create_directories(AppFolders::preferences() / "defaults.plist");
  std::filesystem::remove_all(AppFolders::library() / "Cookies.plist");
  std::filesystem::create_directories(AppFolders::library() / "Cookies.plist");
  AppFolders::setHome(home.path());
  CookieStore::shared();
  EXPECT_FALSE(UserDefaults::standard().stringForKey("anything"));
  UserDefaults::standard().setString("k", "v");
  EXPECT_FALSE(UserDefaults::standard().synchronize());
  EXPECT_TRUE(std::filesystem::is_directory(AppFolders::preferences() / "defaults.plist"));
}

namespace {

// The saved file that a write on its way or a set-aside copy belongs to, by the name alone.
TEST(SavedFileBesideTest, NamesTheFileAWriteOnItsWayOrASetAsideCopyBelongsTo) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"history.plist.corrupt-20261213-025650", "history.plist"},
      {"bookmarkv1.corrupt-20261213-025650-2", "bookmarkv1"},
      {"webviews.plist.tmp-4321-7", "webviews.plist"},
      {"backup.tmp-2024-05", "backup"},
      {"notes.txt", std::nullopt},
      {".corrupt-20261213-025650", std::nullopt},
      {"a.corrupt-2026121-025650", std::nullopt},
      {"a.tmp-x-2", std::nullopt},
  };
  for (const auto& [name, saved] : cases) {
    EXPECT_EQ(platform::savedFileBeside(name), saved) << name;
    EXPECT_EQ(platform::isBesideSavedFile(name), saved.has_value()) << name;
  }
}

}  // namespace

// A read that its caller stops (the program quits) ends at the step it is asked at, reads no
// further, and leaves the file as it is: not set aside, not kept from the next save, not named.
TEST_F(SavedFilesTest, AReadStoppedBetweenItsStepsEndsThereAndLeavesTheFileAlone) {
  auto file = AppFolders::documents() / "history.plist";
  const std::string kept(1 << 20, 'h');  // 16 steps of 64 KB
  struct Case {
    const char* what;
    int stopAtStep;  // the step whose question is answered no; 0: never
  };
  for (const Case& c : std::initializer_list<Case>{{"before the first step", 1}, {"half-way", 9}, {"never", 0}}) {
    SCOPED_TRACE(c.what);
    writeBytes(file, kept);
    int asked = 0;
    auto bytes = readSavedFile(file, [&] { return ++asked != c.stopAtStep; });
    if (c.stopAtStep == 0) {
      ASSERT_TRUE(bytes);
      EXPECT_EQ(bytes->size(), kept.size());
    } else {
      EXPECT_FALSE(bytes);
      EXPECT_EQ(asked, c.stopAtStep);
    }
    EXPECT_EQ(contentsOf(file), kept);
    EXPECT_TRUE(setAsideCopiesOf(file).empty());
    auto unsaved = filesNotSaved();
    EXPECT_EQ(std::find(unsaved.begin(), unsaved.end(), file), unsaved.end());
    EXPECT_TRUE(writeFileAtomically(file, std::string_view("saved over")));
  }
}

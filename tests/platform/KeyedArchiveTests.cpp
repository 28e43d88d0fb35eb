/*
 * Writes small object trees and plain values to an archive file and reads them back, then checks
 * that unreadable files give no value. Page and Folder name their fields by string keys in
 * encodeWithCoder and ask for the same keys in initWithCoder, so the two must change together.
 * Reading takes two steps: unarchiveRootObjectFromFile yields a generic Value, and decode turns
 * that into a typed object or nothing.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/KeyedArchive.h"
#include "tests/support/TempHome.h"

using namespace platform;

namespace {
// A small tree: folders hold pages and other folders.
struct Page : Archivable {
  static constexpr const char* archiveClassName = "Page";
  std::string url;
  int visits = 0;
  std::string archiveClass() const override { return archiveClassName; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    coder.encodeValue("url", url);
    coder.encodeValue("visits", visits);
  }
  static std::shared_ptr<Page> initWithCoder(KeyedUnarchiver& coder) {
    auto url = coder.decodeString("url");
    // A page must have a url, so without one the result is null; a folder without a title gets an
    // empty one instead.
    if (!url) return nullptr;
    auto p = std::make_shared<Page>();
    p->url = *url;
    p->visits = static_cast<int>(coder.decodeInteger("visits"));
    return p;
  }
};

struct Folder : Archivable {
  static constexpr const char* archiveClassName = "Folder";
  std::string title;
  std::vector<std::shared_ptr<Page>> pages;
  std::vector<std::shared_ptr<Folder>> folders;
  std::string archiveClass() const override { return archiveClassName; }
  void encodeWithCoder(KeyedArchiver& coder) const override {
    coder.encodeValue("title", title);
    coder.encodeObjects("pages", pages);
    coder.encodeObjects("folders", folders);
  }
  static std::shared_ptr<Folder> initWithCoder(KeyedUnarchiver& coder) {
    auto f = std::make_shared<Folder>();
    f->title = coder.decodeString("title").value_or("");
    f->pages = coder.decodeObjects<Page>("pages");
    f->folders = coder.decodeObjects<Folder>("folders");
    return f;
  }
};
}  // namespace

class KeyedArchiveTest : public ::testing::Test {
 protected:
  testsupport::TempHome home;
  // Declared after home because members are initialised in order: the documents path is asked for
  // once the temporary home exists.
  std::filesystem::path file = AppFolders::documents() / "tree.plist";
};

TEST_F(KeyedArchiveTest, NestedObjectsRoundTrip) {
  Folder root;
  root.title = "Bookmarks";
  auto page = std::make_shared<Page>();
  page->url = "http://a.example/";
  page->visits = 3;
  auto sub = std::make_shared<Folder>();
  sub->title = "News";
  sub->pages.push_back(page);
  root.folders.push_back(sub);
  // The same page hangs under both the root and the subfolder; the url is checked through one
  // place and the visits through the other.
  root.pages.push_back(page);
  ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(root, file));

  auto value = KeyedUnarchiver::unarchiveRootObjectFromFile(file);
  ASSERT_TRUE(value);
  auto back = KeyedUnarchiver::decode<Folder>(*value);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->title, "Bookmarks");
  ASSERT_EQ(back->folders.size(), 1u);
  ASSERT_EQ(back->folders[0]->pages.size(), 1u);
  EXPECT_EQ(back->folders[0]->pages[0]->url, "http://a.example/");
  EXPECT_EQ(back->pages[0]->visits, 3);
  EXPECT_FALSE(KeyedUnarchiver::decode<Page>(*value)) << "a folder is not a page";
}

TEST_F(KeyedArchiveTest, NullsAndFarDatesComeBackAsThemselves) {
  // The empty title must stay a string and not turn into null. The date, 4102444800 seconds, is
  // beyond 2147483647, the most a signed 32-bit count can hold.
  Value root(Dictionary{{"lastVisit", nullptr}, {"title", ""}, {"expires", Date{4102444800}}});
  ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(root, file));
  auto back = KeyedUnarchiver::unarchiveRootObjectFromFile(file);
  ASSERT_TRUE(back);
  EXPECT_TRUE((*back)["lastVisit"].isNull());
  EXPECT_TRUE((*back)["title"].isString());
  EXPECT_EQ((*back)["expires"].date().secondsSince1970, 4102444800);
}

TEST_F(KeyedArchiveTest, TruncatedGarbageOrMissingFilesReadAsAbsent) {
  Folder root;
  root.title = "x";
  ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(root, file));
  // Half the size keeps the beginning intact and loses the end.
  std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
  EXPECT_FALSE(KeyedUnarchiver::unarchiveRootObjectFromFile(file));

  // The unnamed stream closes at the end of the statement, so the bytes are in the file before the
  // next line reads it.
  std::ofstream(file, std::ios::trunc) << "garbage\x01\x02";
  EXPECT_FALSE(KeyedUnarchiver::unarchiveRootObjectFromFile(file));

  // A valid property list that is not one of our archives.
  auto plain = Value(Dictionary{{"x", 1}}).toPlist();
  std::ofstream(file, std::ios::trunc | std::ios::binary)
      .write(reinterpret_cast<const char*>(plain.data()), plain.size());
  EXPECT_FALSE(KeyedUnarchiver::unarchiveRootObjectFromFile(file));

  EXPECT_FALSE(KeyedUnarchiver::unarchiveRootObjectFromFile(AppFolders::documents() / "missing.plist"));
}

TEST_F(KeyedArchiveTest, SavingLeavesNoTemporaryFiles) {
  Folder root;
  ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(root, file));
  // The second save meets an existing file, so replacing is covered as well as creating; the one
  // entry counted below is the archive itself.
  ASSERT_TRUE(KeyedArchiver::archiveRootObjectToFile(root, file));
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(AppFolders::documents())) ++entries;
  EXPECT_EQ(entries, 1);
}

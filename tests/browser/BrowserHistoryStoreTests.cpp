// The history store stays within its bound however it grows: a long history saved by an earlier
// run is read behind the main thread and cut to the 101 most visited entries, and pages visited
// one after another cut it again once it reaches 151; what is saved is what the store holds.
// Saved lists edited by hand keep what can be read, with a copy of the file set aside.
#include <fstream>

#include "BrowserScreenFixture.h"
#include "platform/foundation/KeyedArchive.h"

namespace browsertests {
namespace {

// A history file of `count` entries; the entry of index i is visited i % 1000 times, so that the
// 101 most visited are those of the indices 899 to 999 (and their like every thousand).
void writeHistoryFile(int count) {
  platform::Dictionary history;
  for (int i = 0; i < count; ++i) {
    std::string url = "http://history.example/" + std::to_string(i);
    history[url] = platform::KeyedArchiver::archive(tandor::WebLocationObject(url, "Visited", i % 1000));
  }
  platform::KeyedArchiver::archiveRootObjectToFile(platform::Value(platform::Dictionary{{"history", history}}),
                                                   tandor::BrowserViewController::dataFilePath("history.plist"));
}

// Reading sixty thousand entries takes several times longer under a sanitizer.
constexpr auto kReadingPatience = testsupport::kPatience * testsupport::kSlowdown;

std::size_t savedEntries() {
  auto stored = platform::KeyedUnarchiver::unarchiveRootObjectFromFile(
      tandor::BrowserViewController::dataFilePath("history.plist"));
  return stored ? (*stored)["history"].dictionary().size() : 0;
}

TEST_F(BrowserScreenTest, ALongSavedHistoryIsCutToItsBoundAtStartAndSavedSo) {
  writeHistoryFile(60000);
  open();
  ASSERT_TRUE(runUntil([&] { return model().history().size() >= 101; }, kReadingPatience));
  EXPECT_EQ(model().history().size(), 101u);
  EXPECT_TRUE(model().history().count("http://history.example/999"));
  EXPECT_FALSE(model().history().count("http://history.example/898"));
  ASSERT_TRUE(model().finishSavingHistory());
  EXPECT_EQ(savedEntries(), 101u);
}

TEST_F(BrowserScreenTest, PagesFollowedOneAfterAnotherKeepTheHistoryWithinItsBound) {
  auto& screen = open();
  auto tab = screen.activeBrowserObject();
  ASSERT_TRUE(runUntil([&] { return model().history().count(home()) == 1; }));
  for (int i = 0; model().history().size() < 150; ++i) {
    std::string url = "http://earlier.example/" + std::to_string(i);
    model().history()[url] = std::make_shared<tandor::WebLocationObject>(url, "Earlier", 5);
  }
  // The 151st entry, by a link rather than typed: the store is cut to the 101 most visited.
  tab->content()->loadRequest(page("followed"));
  ASSERT_TRUE(runUntil([&] { return model().history().size() <= 101; })) << model().history().size();
  EXPECT_EQ(model().history().size(), 101u);
  ASSERT_TRUE(model().finishSavingHistory());
  EXPECT_EQ(savedEntries(), 101u);
}

// A page visited while a long history is still being read counts on top of what the file held,
// and the history saved then holds both.
TEST_F(BrowserScreenTest, VisitsWhileALongHistoryIsReadCountOnTopOfIt) {
  writeHistoryFile(60000);
  const std::string kept = "http://history.example/999";  // visited 999 times in the file
  open();
  // A visit as the browser counts one: a new entry starts at 0, a known one goes up by one. The
  // file may already be in by now on a quick machine; either way the count adds up.
  auto& visited = model().history()[kept];
  if (visited) {
    visited->setFrequency(visited->frequency() + 1);
  } else {
    visited = std::make_shared<tandor::WebLocationObject>(kept, "Visited", 0);
  }
  ASSERT_TRUE(runUntil([&] { return model().history().size() >= 101; }, kReadingPatience));
  ASSERT_TRUE(model().history().count(kept));
  EXPECT_EQ(model().history().at(kept)->frequency(), 1000);
  ASSERT_TRUE(model().finishSavingHistory());
  EXPECT_EQ(savedEntries(), 101u);
}

std::vector<std::filesystem::path> copiesAsideOf(const std::string& file) {
  std::vector<std::filesystem::path> copies;
  for (const auto& entry : std::filesystem::directory_iterator(tandor::BrowserViewController::dataFilePath(""))) {
    if (entry.path().filename().string().starts_with(file + ".corrupt-")) copies.push_back(entry.path());
  }
  return copies;
}

std::string bytesOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

platform::Value location(const std::string& url, platform::Value title, platform::Value frequency = 1) {
  return platform::Value(platform::Dictionary{
      {"$class", "WebLocationObject"}, {"url", url}, {"title", std::move(title)}, {"frequency", std::move(frequency)}});
}

// Saved lists edited by hand with a wrong type below the root: the file is named in one line, a
// copy of it is kept aside as it was, and what can be read is kept (and saved again).
TEST_F(BrowserScreenTest, HandEditedSavedListsKeepWhatCanBeReadAndACopyAside) {
  const std::string a = "http://edited.example/a", b = "http://edited.example/b";
  struct Case {
    const char* name;
    const char* file;
    const char* key;
    platform::Value list;
    std::map<std::string, std::string> kept;  // address -> title
  };
  const Case cases[] = {
      {"history as an array",
       "history.plist",
       "history",
       platform::Value(platform::Array{location(a, "A"), location(b, "B")}),
       {{a, "A"}, {b, "B"}}},
      {"a history entry that is a string",
       "history.plist",
       "history",
       platform::Value(platform::Dictionary{{a, location(a, "A")}, {b, platform::Value("just text")}}),
       {{a, "A"}}},
      {"a history title that is a number",
       "history.plist",
       "history",
       platform::Value(platform::Dictionary{{a, location(a, 42)}, {b, location(b, "B")}}),
       {{a, "42"}, {b, "B"}}},
      {"bookmarks as a dictionary",
       "bookmark.plist",
       "bookmarks",
       platform::Value(platform::Dictionary{{"first", location(a, "A")}, {"second", location(b, "B")}}),
       {{a, "A"}, {b, "B"}}},
      {"a bookmark that is a number",
       "bookmark.plist",
       "bookmarks",
       platform::Value(platform::Array{location(a, "A"), platform::Value(7)}),
       {{a, "A"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const auto path = tandor::BrowserViewController::dataFilePath(c.file);
    ASSERT_TRUE(
        platform::KeyedArchiver::archiveRootObjectToFile(platform::Value(platform::Dictionary{{c.key, c.list}}), path));
    const std::string edited = bytesOf(path);
    testing::internal::CaptureStderr();
    open();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        log.find(path.string() + " held 1 part that could not be read: a copy was kept as " + c.file + ".corrupt-"),
        std::string::npos)
        << log;
    auto copies = copiesAsideOf(c.file);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(bytesOf(copies.front()), edited);

    std::map<std::string, std::string> read;
    if (std::string(c.file) == "history.plist") {
      for (const auto& [url, entry] : model().history()) {
        if (url.starts_with("http://edited.example/")) read[url] = entry->webtitle();
      }
    } else {
      for (const auto& entry : model().bookmarks()) read[entry->weburl()] = entry->webtitle();
    }
    EXPECT_EQ(read, c.kept);
  }
}

}  // namespace
}  // namespace browsertests

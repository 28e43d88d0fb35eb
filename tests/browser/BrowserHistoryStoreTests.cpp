// The history store stays within its bound however it grows: a long history saved by an earlier
// run is cut to the 101 most visited entries at start, and pages visited one after another cut it
// again once it reaches 151; what is saved is what the store holds.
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

std::size_t savedEntries() {
  auto stored = platform::KeyedUnarchiver::unarchiveRootObjectFromFile(
      tandor::BrowserViewController::dataFilePath("history.plist"));
  return stored ? (*stored)["history"].dictionary().size() : 0;
}

TEST_F(BrowserScreenTest, ALongSavedHistoryIsCutToItsBoundAtStartAndSavedSo) {
  writeHistoryFile(60000);
  auto& screen = open();
  EXPECT_EQ(screen.historyData().size(), 101u);
  EXPECT_TRUE(screen.historyData().count("http://history.example/999"));
  EXPECT_FALSE(screen.historyData().count("http://history.example/898"));
  ASSERT_TRUE(screen.finishSavingHistory());
  EXPECT_EQ(savedEntries(), 101u);
}

TEST_F(BrowserScreenTest, PagesFollowedOneAfterAnotherKeepTheHistoryWithinItsBound) {
  auto& screen = open();
  auto tab = screen.activeBrowserObject();
  ASSERT_TRUE(runUntil([&] { return screen.historyData().count(home()) == 1; }));
  for (int i = 0; screen.historyData().size() < 150; ++i) {
    std::string url = "http://earlier.example/" + std::to_string(i);
    screen.historyData()[url] = std::make_shared<tandor::WebLocationObject>(url, "Earlier", 5);
  }
  // The 151st entry, by a link rather than typed: the store is cut to the 101 most visited.
  tab->content()->loadRequest(page("followed"));
  ASSERT_TRUE(runUntil([&] { return screen.historyData().size() <= 101; })) << screen.historyData().size();
  EXPECT_EQ(screen.historyData().size(), 101u);
  ASSERT_TRUE(screen.finishSavingHistory());
  EXPECT_EQ(savedEntries(), 101u);
}

}  // namespace
}  // namespace browsertests

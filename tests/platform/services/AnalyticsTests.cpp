// The analytics log keeps to its bound however many hits come: its newest lines stay, whole, and
// only the person can read it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/foundation/AppFolders.h"
#include "platform/services/Analytics.h"
#include "tests/support/TempHome.h"

TEST(Analytics, TheLogKeepsItsNewestWholeLinesWithinItsBound) {
  testsupport::TempHome home;
  auto& analytics = platform::Analytics::shared();
  const std::string padding(200, 'x');
  int hits = 0;
  for (; hits * 250 < 3 * static_cast<int>(platform::kLargestAnalyticsLog); ++hits) {
    analytics.sendEvent("category", "action", padding, platform::Value(hits));
  }
  analytics.clear();
  const auto log = platform::AppFolders::library() / "Analytics.log";
  EXPECT_LE(std::filesystem::file_size(log), platform::kLargestAnalyticsLog + 1024);
  std::ifstream in(log);
  std::string line, last;
  while (std::getline(in, line)) {
    auto parsed = platform::Value::fromJSON(line);
    ASSERT_TRUE(parsed) << line;
    last = line;
  }
  EXPECT_EQ((*platform::Value::fromJSON(last))["value"].intValue(), hits - 1);
  struct stat info {};
  ASSERT_EQ(::stat(log.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

/*
 * Stores, replaces, reads and removes items through the static Keychain calls, then looks straight
 * at the file behind them. Each test creates its TempHome before the first Keychain call and
 * expects to find no items at that point. One test follows an item through its life; the other
 * plants a damaged file and checks that a write still succeeds and the old bytes survive.
 */
#include "platform/services/Keychain.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Files.h"
#include "tests/support/TempHome.h"

namespace {

using platform::Keychain;

TEST(Keychain, ItemsAreStoredReplacedAndRemovedInAPrivateFile) {
  testsupport::TempHome home;
  EXPECT_FALSE(Keychain::valueForItem("box_api_refresh_token"));
  ASSERT_TRUE(Keychain::setValueForItem("box_api_refresh_token", "first"));
  ASSERT_TRUE(Keychain::setValueForItem("DocsSample: Google Docs", "{\"refresh_token\":\"g\"}"));
  ASSERT_TRUE(Keychain::setValueForItem("box_api_refresh_token", "second"));
  EXPECT_EQ(Keychain::valueForItem("box_api_refresh_token"), "second");
  EXPECT_EQ(Keychain::valueForItem("DocsSample: Google Docs"), "{\"refresh_token\":\"g\"}");

  struct stat info {};
  ASSERT_EQ(::stat(Keychain::filePath().c_str(), &info), 0);
  // The mask drops the file type that st_mode also carries; 0600 leaves read and write to the
  // owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ASSERT_TRUE(Keychain::removeItem("box_api_refresh_token"));
  EXPECT_FALSE(Keychain::valueForItem("box_api_refresh_token"));
  EXPECT_TRUE(Keychain::valueForItem("DocsSample: Google Docs"));
}

TEST(Keychain, ACorruptFileIsSetAsideWithItsBytesBeforeTheNextWrite) {
  testsupport::TempHome home;
  // The string and the object are both left open, so this does not parse as JSON.
  const std::string damaged = "{\"box_api_refresh_token\": \"kept";
  ASSERT_TRUE(platform::writeFileAtomically(Keychain::filePath(), std::string_view(damaged)));
  EXPECT_FALSE(Keychain::valueForItem("box_api_refresh_token"));
  ASSERT_TRUE(Keychain::setValueForItem("box_api_refresh_token", "token"));
  EXPECT_EQ(Keychain::valueForItem("box_api_refresh_token"), "token");

  std::vector<std::filesystem::path> setAside;
  for (const auto& entry : std::filesystem::directory_iterator(Keychain::filePath().parent_path())) {
    if (entry.path().filename().string().starts_with(Keychain::filePath().filename().string() + ".corrupt-")) {
      setAside.push_back(entry.path());
    }
  }
  // Must stop the test on failure, since front() on an empty vector is undefined.
  ASSERT_EQ(setAside.size(), 1u);
  std::error_code error;
  auto bytes = platform::readFile(setAside.front(), error);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), damaged);
}

}  // namespace

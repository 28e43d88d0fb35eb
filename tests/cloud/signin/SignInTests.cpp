// The sign-in screens of the accounts on the real web engine: the fake service's sign-in page
// sends the browser on to the redirect address, which the screen catches; the code is exchanged
// and the tokens kept in the keychain file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cloud/box/BoxProvider.h"
#include "cloud/google/GoogleDocsProvider.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Keychain.h"
#include "platform/ui/Screen.h"
#include "tests/peers/BoxService.h"
#include "tests/peers/GoogleDocsService.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

testsupport::TempHome& programHome() {
  static testsupport::TempHome home;
  return home;
}

class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    programHome();
    platform::Screen::main().setScale(1);
  }
  static unsigned keychainMode() {
    struct stat info {};
    return ::stat(platform::Keychain::filePath().c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
  }
};

TEST_F(SignInTest, BoxSignsInOnTheServicePageAndListsTheRoot) {
  peers::BoxService service;
  service.add("file", "welcome.txt", "0");
  platform::BoxClient::setHosts({service.base(), service.base(), service.base()});
  platform::BoxClient::shared().session()->clearTokens();
  platform::Keychain::removeItem(BoxProvider::kKeychainItem);

  auto root = BoxProvider::init("/");
  root->getItems();
  ASSERT_TRUE(runUntil([&] { return root->signInScreen() != nullptr; }));
  root->signInScreen()->view();  // the screen loads the sign-in page
  ASSERT_TRUE(runUntil([&] { return !root->getItems().empty(); }));
  EXPECT_EQ(root->getItems()[0]->description(), "welcome.txt");
  EXPECT_FALSE(root->isLoggingIn());
  EXPECT_EQ(platform::Keychain::valueForItem(BoxProvider::kKeychainItem), service.lastIssuedRefreshToken());
  EXPECT_EQ(keychainMode(), 0600u);
}

TEST_F(SignInTest, GoogleDocsSignsInOnTheServicePageAndListsTheRoot) {
  peers::GoogleDocsService service;
  service.add({.title = "Report", .kind = "document", .parent = "/"});
  platform::GoogleDocsClient::setHosts({service.base(), service.base()});
  platform::Keychain::removeItem(GoogleDocsProvider::kKeychainItem);

  auto root = GoogleDocsProvider::init("/");
  EXPECT_TRUE(root->getItems().empty());
  ASSERT_TRUE(root->signInScreen());
  root->signInScreen()->view();
  ASSERT_TRUE(runUntil([&] { return !root->getItems().empty(); }));
  EXPECT_EQ(root->getItems()[0]->description(), "Report");
  auto stored = platform::Keychain::valueForItem(GoogleDocsProvider::kKeychainItem);
  ASSERT_TRUE(stored);
  EXPECT_NE(stored->find("g-refresh-"), std::string::npos);
  EXPECT_EQ(keychainMode(), 0600u);
}

}  // namespace
}  // namespace tandor

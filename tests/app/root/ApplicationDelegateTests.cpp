// The application delegate: launch, the session-ending timer and the background task on the
// manual clock, and the addresses other applications hand over.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "cloud/dropbox/DropboxProvider.h"

#include "files/downloads/DownloadManager.h"
#include "platform/foundation/Clock.h"
#include "platform/services/Analytics.h"
#include "platform/services/Keychain.h"
#include "tests/app/root/ApplicationShellFixture.h"
#include "tests/peers/DropboxService.h"

namespace shelltests {
namespace {

// Each case builds the whole application with launch(), then plays the system's part: it moves the
// shared application object between active, inactive and background, or hands it an address
// through openURL. What the delegate did is read from the recorder's call list, the active tab,
// the file manager or the disk. launch() has to come first, because the screens and the delegate
// are created there. Every openURL here is expected to answer true, even for an address that is
// refused, so only the side effects tell the outcomes apart.
TEST_F(ApplicationShellTest, LaunchHidesTheStatusBarAndStartsTheAnalyticsOfTheIdiom) {
  for (auto idiom : {platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad}) {
    platform::Device::setIdiom(idiom);
    // The hits are shared by both passes; clearing them makes front() and back() below belong to
    // this launch alone.
    platform::Analytics::shared().clear();
    // Starts from a visible bar, so the check after launch() cannot pass on a value left by the
    // previous pass.
    application().setStatusBarHidden(false);
    launch();
    EXPECT_TRUE(application().isStatusBarHidden());
    EXPECT_EQ(appWindow->rootViewController(), rootScreen);
    EXPECT_TRUE(appWindow->isKeyWindow());
    EXPECT_EQ(rootScreen->view()->subviews().front(), browser->view());
    auto hits = platform::Analytics::shared().hits();
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().type, "tracker");
    EXPECT_EQ(hits.front().fields.at("trackingId").string(), "UA-51902736-4");
    EXPECT_EQ(hits.back().type, "session");
    EXPECT_EQ(hits.back().fields.at("key").string(),
              idiom == platform::UserInterfaceIdiom::Pad ? "H7RWQ2LTX9MDK5VBY3PE" : "R2TNW8JHM4YZL7PDS6GA");
    // Releases this pass's delegate, window and screens before the next idiom builds its own. The
    // fixture calls TearDown again after the case, when those pointers are already empty.
    TearDown();
  }
}

TEST_F(ApplicationShellTest, LeavingTheForegroundEndsTheSessionThirtySecondsLaterUnlessItComesBack) {
  launch();
  platform::ManualClock clock;

  application().resignActive();
  // 29.9 s is just short of the limit; the 0.2 s that follow make 30.1 s and end the session once.
  clock.advanceSeconds(29.9);
  EXPECT_EQ(sessions.count("terminate"), 0);
  clock.advanceSeconds(0.2);
  EXPECT_EQ(sessions.count("terminate"), 1);

  // Back within 30 s: the session stays.
  application().becomeActive();
  application().resignActive();
  // The return at second 20 has to cancel the timer, not just delay it: 60 more seconds pass
  // without a second "terminate".
  clock.advanceSeconds(20);
  application().becomeActive();
  clock.advanceSeconds(60);
  EXPECT_EQ(sessions.count("terminate"), 1);

  // Reaching the background at second 20 starts the count again.
  application().resignActive();
  // Second 20 of the inactive time. The 29 s after entering the background make 49 s since leaving
  // but only 29 s since the restart, so nothing ends yet; 1.1 s more make 30.1 s and the count
  // becomes 2.
  clock.advanceSeconds(20);
  application().enterBackground();
  EXPECT_EQ(sessions.count("background"), 1);
  clock.advanceSeconds(29);
  EXPECT_EQ(sessions.count("terminate"), 1);
  clock.advanceSeconds(1.1);
  EXPECT_EQ(sessions.count("terminate"), 2);
}

TEST_F(ApplicationShellTest, TheBackgroundTaskEndsOnExpiryOrOnReturnAndNeverPilesUp) {
  launch();
  platform::ManualClock clock;

  application().enterBackground();
  EXPECT_EQ(application().backgroundTaskCount(), 1u);
  // Expiry ends the session at once, without waiting for the 30 s. It must also stop the timer, or
  // the 60 s below would end the session a second time.
  application().expireBackgroundTasks();
  EXPECT_EQ(sessions.count("terminate"), 1);
  EXPECT_EQ(application().backgroundTaskCount(), 0u);
  EXPECT_FALSE(delegate->terminateTimer().isActive());
  clock.advanceSeconds(60);
  EXPECT_EQ(sessions.count("terminate"), 1);

  // A task left open by any return would show as a count of 2 after the next entry.
  for (int trip = 0; trip < 3; ++trip) {
    application().enterForeground();
    application().becomeActive();
    EXPECT_EQ(application().backgroundTaskCount(), 0u) << trip;
    application().enterBackground();
    EXPECT_EQ(application().backgroundTaskCount(), 1u) << trip;
  }
  // Coming to the foreground is enough to end the task and stop the timer; becomeActive is not
  // called here.
  application().enterForeground();
  EXPECT_EQ(application().backgroundTaskCount(), 0u);
  EXPECT_FALSE(delegate->terminateTimer().isActive());
}

TEST_F(ApplicationShellTest, TheBackgroundSavesTheDownloadList) {
  launch();
  // A list saved earlier would satisfy the check below, so it is removed first; removing a file
  // that does not exist is no error.
  std::filesystem::remove(tandor::DownloadManager::listFilePath());
  application().enterBackground();
  EXPECT_TRUE(std::filesystem::exists(tandor::DownloadManager::listFilePath()));
  application().enterForeground();
}

TEST_F(ApplicationShellTest, AFlashAddressStartsASessionBeforeTheTabLoadsIt) {
  launch();
  ASSERT_TRUE(browser->activeBrowserObject());
  const std::string address = page("Flash");  // "http://127.0.0.1:PORT/p/Flash"

  EXPECT_TRUE(openURL("vantorflash://" + address.substr(7)));
  EXPECT_EQ(sessions.calls, std::vector<std::string>{"start"});
  ASSERT_TRUE(sessions.view);
  // The recorder creates this view inside startFlashSession, so a load made before the session
  // started could not appear in its list.
  EXPECT_EQ(sessions.view->loads, std::vector<std::string>{address});
  auto tab = browser->activeBrowserObject();
  EXPECT_EQ(tab->weburl(), address);
  EXPECT_EQ(tab->webtitle(), "Loading...");
}

TEST_F(ApplicationShellTest, AProductAddressLoadsInTheActiveTab) {
  launch();
  auto tab = browser->activeBrowserObject();
  ASSERT_TRUE(tab);
  // Lets the start page finish first, so its title cannot arrive after the handed-over page has
  // begun to load.
  ASSERT_TRUE(waitForTitle(*tab, "Home"));
  const std::string address = page("Handed");
  EXPECT_TRUE(openURL("vantor://" + address.substr(7)));
  EXPECT_TRUE(sessions.calls.empty());
  EXPECT_EQ(tab->weburl(), address);
  EXPECT_TRUE(waitForTitle(*tab, "Handed"));
}

TEST_F(ApplicationShellTest, AnAddressThatFormsNoURLIsNotLoaded) {
  launch();
  auto tab = browser->activeBrowserObject();
  ASSERT_TRUE(tab);
  // A copy, not a reference, so it still holds the old entries if the tab's history grows.
  const auto before = tab->browserUrlHistory();
  // The scheme is the one that starts sessions, yet none may start: the address has to be checked
  // before the session is touched.
  EXPECT_TRUE(openURL("vantorflash://exa mple.test/<bad>"));
  EXPECT_TRUE(sessions.calls.empty());
  EXPECT_EQ(tab->browserUrlHistory(), before);
  // Other addresses are answered YES and do nothing.
  EXPECT_TRUE(openURL("mailto:someone@example.test"));
  EXPECT_TRUE(openURL(""));
  EXPECT_EQ(tab->browserUrlHistory(), before);
}

TEST_F(ApplicationShellTest, AFileAddressGoesIntoDocumentsWhichTheFileManagerShows) {
  launch();
  const auto handedOver = browsertests::programHome().path() / "handed-over.txt";
  std::ofstream(handedOver) << "text";
  EXPECT_TRUE(openURL("file://" + handedOver.string()));
  EXPECT_TRUE(std::filesystem::exists(platform::AppFolders::documents() / "handed-over.txt"));
  // The file is moved, not copied, so nothing stays at the old place.
  EXPECT_FALSE(std::filesystem::exists(handedOver));
  EXPECT_EQ(files->view()->superview(), rootScreen->view().get());
  EXPECT_EQ(files->lastTabView(), tandor::FileManager::kTabDocuments);
  EXPECT_TRUE(sessions.calls.empty());
}

TEST_F(ApplicationShellTest, AFileAddressThatNamesNoRegularFileMovesNothing) {
  launch();
  const auto folder = browsertests::programHome().path() / "refused";
  std::filesystem::create_directories(folder / "a-folder");
  std::ofstream(folder / "kept.txt") << "kept";
  // Both misreadings of "kept.txt%00.more" name a real file: cut at the NUL it is "kept.txt", with
  // the NUL dropped it is "kept.txt.more". Either mistake would therefore move something.
  std::ofstream(folder / "kept.txt.more") << "more";
  std::filesystem::create_symlink(folder / "kept.txt", folder / "link.txt");
  const std::string base = "file://" + folder.string();
  // A NUL would cut the path short at "kept.txt"; a link would lead out to its target; a host
  // names another machine's file, not the one at that path here.
  for (const std::string& address : {base + "/kept.txt%00.more", base + "/link.txt", base + "/a-folder",
                                     base + "/missing.txt", "file://elsewhere" + folder.string() + "/kept.txt"}) {
    SCOPED_TRACE(address);
    EXPECT_TRUE(openURL(address));
  }
  for (const char* name : {"kept.txt", "kept.txt.more", "link.txt", "a-folder"}) {
    // symlink_status looks at the link itself; exists(path) alone would follow "link.txt" and
    // report on its target.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(folder / name))) << name;
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(platform::AppFolders::documents() / name)))
        << name;
  }
}

TEST_F(ApplicationShellTest, TheDropboxConnectPageEndsInTheApplicationWhichLinksTheAccount) {
  launch();
  peers::DropboxService service;
  auto& session = platform::DropboxSession::shared();
  platform::DropboxSession::setHosts({service.base(), service.base(), service.base()});
  session.setAppKeyAndSecret(tandor::DropboxProvider::kAppKey, tandor::DropboxProvider::kAppSecret);
  // The session is shared, and an account linked earlier would make the wait for isLinked() pass
  // without any connect page.
  session.unlinkAll();
  auto tab = browser->activeBrowserObject();
  ASSERT_TRUE(tab);
  const auto history = tab->browserUrlHistory();

  session.link();
  ASSERT_TRUE(session.linkScreen());
  EXPECT_TRUE(rootScreen->presentedViewController());
  session.linkScreen()->view();  // the engine loads the connect page, which ends on the callback address
  ASSERT_TRUE(runUntil([&] { return session.isLinked(); }));
  // Closing the screen is waited for separately, as it may come on a later turn of the run loop
  // than the linking.
  EXPECT_TRUE(runUntil([&] { return !session.linkScreen() && !rootScreen->presentedViewController(); }));
  // The callback address is the session's: no tab loads it.
  EXPECT_EQ(tab->browserUrlHistory(), history);
  EXPECT_TRUE(sessions.calls.empty());
  struct stat info {};
  ASSERT_EQ(::stat(platform::Keychain::filePath().c_str(), &info), 0);
  // The mask drops the file type bits from st_mode; 0600 leaves reading and writing to the owner
  // only.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  session.unlinkAll();
}

}  // namespace
}  // namespace shelltests

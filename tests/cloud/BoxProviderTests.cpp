/*
 * Runs a Box folder provider against a test HTTP service and checks its rows, the account's
 * contents, local files, alerts and notifications. The fixture points the shared client at the
 * service, stores a refresh token and logs the notifications. Listings, changes and transfers
 * finish some time after the call that starts them, so the tests wait with runUntil for a row, an
 * alert or a notification. Refusals that need no request are checked right after the call.
 */
#include "cloud/box/BoxProvider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cloud/shared/CloudAnnouncements.h"
#include "filemanager/FileManager.h"
#include "files/providers/FileListProvider.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Keychain.h"
#include "platform/ui/AlertView.h"
#include "tests/cloud/ProviderRows.h"
#include "tests/peers/BoxService.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;
using providerrows::indexOf;
using providerrows::lastAlert;
using providerrows::titles;

class BoxProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shown alerts are kept statically, and several waits end at the first alert, so one left by
    // an earlier test would end them too soon.
    platform::AlertView::clearShownAlerts();
    platform::BoxClient::setHosts({service.base(), service.base(), service.base()});
    // The session is shared between tests; without its tokens the first request has to go through
    // a refresh.
    platform::BoxClient::shared().session()->clearTokens();
    // The service and the keychain get the same refresh token, so the provider's first refresh can
    // be granted. The access token is not given to the client.
    service.grantTokens("unused-access", "stored-refresh");
    platform::Keychain::setValueForItem(BoxProvider::kKeychainItem, "stored-refresh");
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {kShowActivityViewNotification, kHideActivityViewNotification,
                             ListProviderUpdateNotification, kStartPlayStreamNotification}) {
      observers.push_back(center.addObserver(name, [this, name](const platform::Notification& n) {
        posted.push_back(name);
        if (auto it = n.userInfo.find(kStreamTokenKey); it != n.userInfo.end()) streamed = it->second;
      }));
    }
  }

  // A root provider whose first listing has arrived.
  std::shared_ptr<BoxProvider> listedRoot() {
    // The first getItems starts the listing, the later ones look for its rows. An alert also ends
    // the wait, so a failed listing does not use up the time limit. The account needs at least one
    // entry, as an empty result looks the same as a listing that has not arrived.
    auto root = BoxProvider::init("/");
    root->getItems();
    EXPECT_TRUE(runUntil([&] { return !root->getItems().empty() || !platform::AlertView::shownAlerts().empty(); }));
    return root;
  }
  // posted is not cleared between steps, so count includes earlier work: after listedRoot the
  // listing's hide is the first and that of a following download the second.
  bool waitForHide(std::size_t count = 1) {
    return runUntil([&] {
      return std::count(posted.begin(), posted.end(), std::string(kHideActivityViewNotification)) >=
             static_cast<long>(count);
    });
  }

  testsupport::TempHome home;
  peers::BoxService service;
  std::vector<platform::ObserverToken> observers;
  std::vector<std::string> posted;
  platform::Value streamed;
};

TEST_F(BoxProviderTest, RootListingRefreshesTheStoredTokenAndKeepsTheNewOne) {
  std::string docs = service.add("folder", "Docs", "0");
  service.add("file", "notes.txt", "0", "hello");
  service.add("web_link", "site", "0");

  auto root = listedRoot();
  EXPECT_EQ(titles(*root), (std::vector<std::string>{"Docs", "notes.txt", "site"}));
  auto rows = root->getItems();
  // A folder's row carries a provider for its contents, which must have the folder's id in the
  // account and not merely its name.
  auto folder = std::dynamic_pointer_cast<BoxProvider>(rows[0]->subListProvider());
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->folderId(), docs);
  EXPECT_FALSE(rows[1]->isFolder());
  EXPECT_EQ(rows[2]->listIndex(), 2);

  // The first request went without a token, the refresh answered, and the retry asked for "0".
  auto lines = service.requestLines();
  EXPECT_EQ(
      std::count(lines.begin(), lines.end(), std::string("GET /2.0/folders/0/items?fields=type,id,name&limit=1000")),
      2);
  EXPECT_EQ(platform::Keychain::valueForItem(BoxProvider::kKeychainItem), service.lastIssuedRefreshToken());
  // Without this check the line above would also pass if no new token had been issued at all.
  EXPECT_NE(service.lastIssuedRefreshToken(), "stored-refresh");
}

TEST_F(BoxProviderTest, AFolderOfMoreThanOnePageListsEveryEntry) {
  // At 1000 entries a page this takes three requests: offsets 0, 1000 and 2000, the last one
  // bringing 100.
  for (int i = 0; i < 2100; ++i) service.add("file", "file " + std::to_string(i) + ".txt", "0");
  auto root = listedRoot();
  auto names = titles(*root);
  EXPECT_EQ(names.size(), 2100u);
  // std::unique finds only neighbouring duplicates, hence the sort. Getting end() back means that
  // no name appears twice, so no page was added a second time.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  auto lines = service.requestLines();
  // The first page is left out here because it is requested twice, once before and once after the
  // token refresh.
  for (const char* page : {"&offset=1000", "&offset=2000"}) {
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         std::string("GET /2.0/folders/0/items?fields=type,id,name&limit=1000") + page),
              1)
        << page;
  }
}

// A server whose count always promises more: the listing ends after 200 pages, with their entries.
TEST_F(BoxProviderTest, AListingWhoseCountNeverEndsStopsAtThePageLimit) {
  testsupport::TestHttpServer endless([](const testsupport::TestHttpRequest& r) {
    // A target without an offset is the first page; "&offset=" is 8 characters long, so the number
    // starts at at + 8. Each answer holds one file named after its offset, so the rows can be told
    // apart by page.
    auto at = r.target.find("&offset=");
    std::string offset = at == std::string::npos ? "0" : r.target.substr(at + 8);
    return testsupport::TestHttpResponse{200,
                                         {{"Content-Type", "application/json"}},
                                         R"({"total_count":1000000000000,"entries":[{"type":"file","id":")" + offset +
                                             R"(","name":"f)" + offset + R"("}]})"};
  });
  platform::BoxClient::setHosts({endless.url(""), endless.url(""), endless.url("")});
  // This server does not answer token refreshes. With an access token already set, no request is
  // repeated and the count of requests equals the count of pages.
  platform::BoxClient::shared().session()->setAccessToken("granted");
  auto root = listedRoot();
  EXPECT_EQ(titles(*root).size(), 200u);
  EXPECT_EQ(endless.requests().size(), 200u);
}

// A page of more entries than the listing asks for keeps as many as it asked for.
TEST_F(BoxProviderTest, APageOfMoreEntriesThanAskedForKeepsAsManyAsAsked) {
  testsupport::TestHttpServer generous([](const testsupport::TestHttpRequest&) {
    std::string entries;
    for (int i = 0; i < 1500; ++i) {
      // Builds one JSON array of 1500 files, with a comma before each entry but the first.
      entries += std::string(i ? "," : "") + R"({"type":"file","id":")" + std::to_string(i) + R"(","name":"f)" +
                 std::to_string(i) + R"("})";
    }
    return testsupport::TestHttpResponse{
        200, {{"Content-Type", "application/json"}}, R"({"total_count":1500,"entries":[)" + entries + "]}"};
  });
  platform::BoxClient::setHosts({generous.url(""), generous.url(""), generous.url("")});
  platform::BoxClient::shared().session()->setAccessToken("granted");
  auto root = listedRoot();
  EXPECT_EQ(titles(*root).size(), 1000u);
  // No second page is requested, although total_count says 1500 and 1000 rows are kept.
  ASSERT_EQ(generous.requests().size(), 1u);
  EXPECT_NE(generous.requests().front().target.find("limit=1000"), std::string::npos);
}

TEST_F(BoxProviderTest, AFailedListingShowsTheConnectionAlertAndKeepsTheRows) {
  service.add("file", "a.txt", "0");
  auto root = listedRoot();
  // Listings start to fail only after the first one has arrived, so there is a row to keep.
  service.failListings(true);
  // Called for the listing that follows a change: that listing fails, raises the alert and must
  // not empty the rows.
  root->createFolder("New");
  ASSERT_TRUE(runUntil([] { return !platform::AlertView::shownAlerts().empty(); }));
  EXPECT_EQ(lastAlert(),
            "Could not access your box account at this time. Please check your internet connection and "
            "try again");
  EXPECT_EQ(titles(*root), std::vector<std::string>{"a.txt"});
  // The activity notice must be taken down after a failure too, or it would stay on screen.
  EXPECT_EQ(posted.back(), kHideActivityViewNotification);
}

TEST_F(BoxProviderTest, OperationsChangeTheAccountAndFailuresHideTheNoticeWithAnAlert) {
  std::string folder = service.add("folder", "Old", "0");
  service.add("file", "inside.txt", folder);
  service.add("file", "taken.txt", "0");
  auto root = listedRoot();

  // Rows may move after each listing, so the index is looked up by title right before every use.
  root->renameItemAtIndex("taken.txt", indexOf(*root, "Old"));  // the service refuses: 409
  ASSERT_TRUE(runUntil([] { return !platform::AlertView::shownAlerts().empty(); }));
  EXPECT_EQ(posted.back(), kHideActivityViewNotification);
  // The refused rename must leave the folder in the account.
  EXPECT_TRUE(service.item(folder));

  // A folder goes with its contents.
  root->deleteItemAtIndex(indexOf(*root, "Old"));
  // indexOf is negative for a title that is not listed, so this waits for the new listing without
  // the folder.
  ASSERT_TRUE(runUntil([&] { return indexOf(*root, "Old") < 0; }));
  EXPECT_EQ(service.childrenOf(folder), std::vector<std::string>{});
  EXPECT_FALSE(service.item(folder));

  root->createFolder("Made");
  // The rename takes a row index, so the new folder has to be listed before it can be renamed.
  ASSERT_TRUE(runUntil([&] { return indexOf(*root, "Made") >= 0; }));
  root->renameItemAtIndex("Renamed", indexOf(*root, "Made"));
  ASSERT_TRUE(runUntil([&] { return indexOf(*root, "Renamed") >= 0; }));
}

TEST_F(BoxProviderTest, DownloadsStayInsideTheChosenFolder) {
  // Seven bytes of content under a name that is itself a path leading two folders up.
  service.add("file", "../../x", "0", "payload");
  service.add("file", "here.txt", "0", "new");
  service.add("folder", "Folder", "0");
  auto root = listedRoot();
  fs::path local = platform::AppFolders::documents() / "Local";
  auto destination = FileListProvider::initWithPath(local.string());
  // Puts a file of the same name in place beforehand, so the later copy of here.txt meets an
  // existing file.
  ASSERT_TRUE(platform::writeFileAtomically(local / "here.txt", std::string_view("old")));

  root->copyItemAtIndexToAtIndex(indexOf(*root, "../../x"), destination, -1);
  ASSERT_TRUE(waitForHide(2));
  // Each slash in the name becomes an underscore, so "../../x" is written as ".._.._x" inside the
  // chosen folder.
  EXPECT_EQ(platform::readFile(local / ".._.._x").value_or(platform::Data{}).size(), 7u);
  // Joined unchanged, Documents/Local/../../x would land next to the Documents folder; this looks
  // in exactly that place.
  EXPECT_FALSE(fs::exists(local.parent_path().parent_path() / "x"));

  struct Refusal {
    const char* title;
    const char* alert;
  };
  for (const Refusal& refusal : {Refusal{"here.txt", "File here.txt at destination already exists."},
                                 Refusal{"Folder", "We do not support downloading of folders"}}) {
    // Cleared for each refusal, so lastAlert cannot return the message of the one before. Both
    // refusals come without a wait, before any download.
    platform::AlertView::clearShownAlerts();
    root->copyItemAtIndexToAtIndex(indexOf(*root, refusal.title), destination, -1);
    EXPECT_EQ(lastAlert(), refusal.alert) << refusal.title;
  }
  EXPECT_EQ(platform::readFile(local / "here.txt").value_or(platform::Data{}).size(), 3u);
}

TEST_F(BoxProviderTest, ACopyWhoseServerStopsMidBodyLeavesNoFile) {
  service.add("file", "movie.mp4", "0", std::string(500000, 'm'));
  // The service breaks off after 200000 of the 500000 bytes, so the download fails when part of
  // the file has already arrived.
  service.cutContents(200000);
  auto root = listedRoot();
  fs::path local = platform::AppFolders::documents() / "Local";
  auto destination = FileListProvider::initWithPath(local.string());

  root->copyItemAtIndexToAtIndex(indexOf(*root, "movie.mp4"), destination, -1);
  ASSERT_TRUE(waitForHide(2));
  EXPECT_EQ(lastAlert(), "Unable to download file");
  EXPECT_TRUE(fs::is_empty(local));  // neither the cut file nor a hidden one
}

TEST_F(BoxProviderTest, UploadsListAgainAndADuplicateNameIsReported) {
  service.add("file", "dup.txt", "0");
  auto root = listedRoot();
  fs::path local = platform::AppFolders::documents();
  ASSERT_TRUE(platform::writeFileAtomically(local / "fresh.txt", std::string_view("fresh")));
  ASSERT_TRUE(platform::writeFileAtomically(local / "dup.txt", std::string_view("dup")));

  root->uploadItemAtIndex((local / "fresh.txt").string());
  // The uploaded file gets its row from a new listing, which the provider requests by itself after
  // the upload.
  ASSERT_TRUE(runUntil([&] { return indexOf(*root, "fresh.txt") >= 0; }));

  // dup.txt is already in the account, so the upload ends in an alert instead of a new row.
  root->uploadItemAtIndex((local / "dup.txt").string());
  ASSERT_TRUE(runUntil([] { return !platform::AlertView::shownAlerts().empty(); }));
  EXPECT_EQ(lastAlert(), "There is a duplicate filename already.");

  // Clears the duplicate alert, so that the next one read can only come from the folder upload,
  // which is refused at once.
  platform::AlertView::clearShownAlerts();
  root->uploadFolder(FileListProvider::initWithPath(local.string()));
  EXPECT_EQ(lastAlert(), "We currently do not support uploading of a folder");
}

TEST_F(BoxProviderTest, DisplayReplacesThePreviousTemporaryCopyAndAnnouncesIt) {
  service.add("file", "one.mp3", "0", "first");
  service.add("file", "two.mp3", "0", "second");
  auto root = listedRoot();

  root->getStreamableURL(indexOf(*root, "one.mp3"));
  // The announcement carries a dictionary as its stream token; its arrival means that the
  // temporary copy is ready.
  ASSERT_TRUE(runUntil([&] { return streamed.isDictionary(); }));
  std::string first = root->currentStreamablePath();
  EXPECT_EQ(streamed[kTokenURLKey].stringValue(), first);
  EXPECT_EQ(streamed[kTokenSerializedKey].stringValue(), "box;/");
  EXPECT_TRUE(fs::exists(first));

  // Reset first, because the token of the first file would otherwise end the second wait at once.
  streamed = platform::Value();
  root->getStreamableURL(indexOf(*root, "two.mp3"));
  ASSERT_TRUE(runUntil([&] { return streamed.isDictionary(); }));
  // By the time the second file is announced the first copy is gone, so temporary copies do not
  // pile up.
  EXPECT_FALSE(fs::exists(first));
  // The path is also kept in the user defaults, which must now name the second copy and not the
  // deleted one.
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey(BoxProvider::kStreamDefaultsKey),
            root->currentStreamablePath());
}

TEST_F(BoxProviderTest, SignOutKeepsTheRowsAndTheNextRequestAsksForASignIn) {
  service.add("file", "a.txt", "0");
  auto root = listedRoot();
  // Signing out removes the stored refresh token but leaves the listed rows alone.
  root->logoutRemoteProvider(std::nullopt);
  EXPECT_FALSE(platform::Keychain::valueForItem(BoxProvider::kKeychainItem));
  EXPECT_EQ(titles(*root), std::vector<std::string>{"a.txt"});

  root->createFolder("After");
  // With no token left, the change turns into a sign-in: the provider reports that it is logging
  // in and has a screen to show.
  ASSERT_TRUE(runUntil([&] { return root->isLoggingIn(); }));
  ASSERT_TRUE(root->signInScreen());
  auto names = service.childrenOf("0");
  // The folder must not have been made, since the request was never authorised.
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string("After")), 0);
}

}  // namespace
}  // namespace tandor

/*
 * Exercises a Google Docs list provider against a fake service: listing, edits, downloads with
 * export, uploads, display and sign-out. The fixture plants a stored sign-in in the keychain, so a
 * test can list at once, and records four notifications with their payloads. Edits, transfers and
 * listings complete on the run loop, so tests wait for a notification count, a file or a
 * service-side change before asserting. Rows and feed entries are numbered differently: edits and
 * copies take a row index, while display takes the row's listIndex into the feed.
 */
#include "cloud/google/GoogleDocsProvider.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cloud/google/GoogleDocsUploadTypes.h"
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
#include "tests/peers/GoogleDocsService.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;
using providerrows::indexOf;
using providerrows::lastAlert;
using providerrows::titles;
using Entry = peers::GoogleDocsService::Entry;

// Collects what the provider announces while it talks to the fake service. Notification counts
// grow through the whole test, so later steps compare them with a baseline.
class GoogleDocsProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::AlertView::clearShownAlerts();
    platform::GoogleDocsClient::setHosts({service.base(), service.base()});
    // The service grants "another-access", while the keychain holds "stale" beside the matching
    // refresh token. The first listing therefore has to go through a token refresh before it can
    // succeed.
    service.grantTokens("another-access", "kept-refresh");
    platform::Keychain::setValueForItem(GoogleDocsProvider::kKeychainItem,
                                        R"({"access_token":"stale","refresh_token":"kept-refresh"})");
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {kShowActivityViewNotification, kHideActivityViewNotification,
                             ListProviderUpdateNotification, kStartPlayStreamNotification}) {
      // Each observer keeps its own copy of the name. streamed holds the latest token only, so a
      // test empties it before waiting for another.
      observers.push_back(center.addObserver(name, [this, name](const platform::Notification& n) {
        posted.push_back(name);
        if (auto it = n.userInfo.find(kMessageKey); it != n.userInfo.end()) messages.push_back(it->second.string());
        if (auto it = n.userInfo.find(kStreamTokenKey); it != n.userInfo.end()) streamed = it->second;
      }));
    }
  }

  std::size_t count(const char* name) const { return std::count(posted.begin(), posted.end(), std::string(name)); }
  // Runs `edit` and waits until the service has carried it out and the folder has been listed
  // again (the edit's notice and the listing's each hidden): a listing still on its way would
  // otherwise overwrite what the next step shows.
  bool editAndWaitForTheListing(const std::function<void()>& edit) {
    // The baseline is read before the edit, as its notice could otherwise be counted already. With
    // 1 hidden so far, the wait ends at 3: one for the edit, one for the listing it causes.
    const std::size_t hidden = count(kHideActivityViewNotification);
    edit();
    return runUntil([&] { return count(kHideActivityViewNotification) >= hidden + 2; });
  }
  // Meant for the first listing of a test: the wait asks for any update at all, so once one has
  // been posted a second call would return without waiting. No linking step is needed, because the
  // sign-in is already stored.
  std::shared_ptr<GoogleDocsProvider> listedRoot() {
    auto root = GoogleDocsProvider::init("/");
    root->getItems();
    EXPECT_TRUE(runUntil([&] { return count(ListProviderUpdateNotification) > 0; }));
    return root;
  }

  // Declared first and so destroyed last, after the service and the recorded values.
  testsupport::TempHome home;
  peers::GoogleDocsService service;
  std::vector<platform::ObserverToken> observers;
  std::vector<std::string> posted;
  std::vector<std::string> messages;
  platform::Value streamed;
};

TEST_F(GoogleDocsProviderTest, RowsListFoldersFirstAndKeepTheFeedOrderAsTheirIndex) {
  // Four entries at two a page make two pages, so Budget at index 3 shows that the second page was
  // followed and the numbering runs on across pages.
  service.setPageSize(2);  // the feed comes in pages linked by "next"
  service.add({.title = "Report", .kind = "document", .parent = "/"});
  service.add({.title = "Photos", .kind = "folder", .parent = "/"});
  service.add({.title = "No kind", .kind = "", .parent = "/"});
  service.add({.title = "Budget", .kind = "spreadsheet", .parent = "/"});

  auto root = listedRoot();
  // The entry without a kind gets no row but keeps its place in the feed. Feed positions are
  // Report 0, Photos 1, No kind 2, Budget 3, so the rows carry 1, 0, 3. Files stay in feed order;
  // sorting by name would have put Budget before Report.
  EXPECT_EQ(titles(*root), (std::vector<std::string>{"Photos", "Report", "Budget"}));
  auto rows = root->getItems();
  EXPECT_EQ(rows[0]->listIndex(), 1);
  EXPECT_EQ(rows[1]->listIndex(), 0);
  EXPECT_EQ(rows[2]->listIndex(), 3);
  auto folder = std::dynamic_pointer_cast<GoogleDocsProvider>(rows[0]->subListProvider());
  ASSERT_TRUE(folder);
  // A folder is opened by its resource id, not its title; entries[1] is Photos.
  EXPECT_EQ(folder->currentPath(), root->docListFeed()->entries[1].resourceId);
  // The refreshed tokens were kept.
  EXPECT_NE(platform::Keychain::valueForItem(GoogleDocsProvider::kKeychainItem)->find("g-refresh-"), std::string::npos);

  platform::TableViewCell cell(platform::TableViewCellStyle::Subtitle);
  root->decorateItemCellItem(cell, *rows[2]);
  EXPECT_EQ(cell.detailTextLabel()->text(), "Google Spreadsheet");
}

TEST_F(GoogleDocsProviderTest, TheRefreshAnsweringTheProvidersOwnUpdateDoesNotFetchAgain) {
  service.add({.title = "Report", .kind = "document", .parent = "/"});
  auto root = listedRoot();
  // Counts feed requests alone, so token traffic in the same log does not disturb the comparison.
  auto fetches = [&] {
    auto lines = service.requestLines();
    return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("GET /feeds"); });
  };
  long before = fetches();
  // The first refresh only clears the flag. The second one fetches, giving one request more than
  // before and a second update.
  root->refresh();
  EXPECT_FALSE(root->refreshed());
  root->refresh();
  ASSERT_TRUE(runUntil([&] { return fetches() == before + 1 && count(ListProviderUpdateNotification) == 2; }));
}

TEST_F(GoogleDocsProviderTest, DeleteCreateFolderAndRenameWithItsRefusals) {
  service.add({.title = "old.txt", .kind = "document", .parent = "/"});
  service.add({.title = "Folder", .kind = "folder", .parent = "/"});
  service.add({.title = "gone.txt", .kind = "document", .parent = "/"});
  auto root = listedRoot();

  ASSERT_TRUE(editAndWaitForTheListing([&] { root->deleteItemAtIndex(indexOf(*root, "gone.txt")); }));
  // A negative index means that no row has the title.
  EXPECT_LT(indexOf(*root, "gone.txt"), 0);
  ASSERT_TRUE(editAndWaitForTheListing([&] { root->createFolder("Made"); }));
  EXPECT_EQ(indexOf(*root, "Made"), 1);  // among the folders, before the files

  struct Rename {
    const char* from;
    const char* to;
    bool refused;
  };
  // The renames run in order on the same rows. "report." counts as having no extension, since
  // nothing follows the dot; the folder may take a bare name. The last one leaves new.txt, which
  // the step after the loop needs.
  for (const Rename& rename : {Rename{"old.txt", "report", true}, Rename{"old.txt", "report.", true},
                               Rename{"Folder", "report", false}, Rename{"old.txt", "new.txt", false}}) {
    platform::AlertView::clearShownAlerts();
    // A refused rename shows its alert within the call and causes no listing, so waiting for two
    // hidden notices here would run out.
    if (rename.refused) {
      root->renameItemAtIndex(rename.to, indexOf(*root, rename.from));
      EXPECT_EQ(lastAlert(),
                "Your renamed file does not have an extension. Please rename with valid extension so "
                "that the file can be open")
          << rename.to;
    } else {
      ASSERT_TRUE(editAndWaitForTheListing([&] { root->renameItemAtIndex(rename.to, indexOf(*root, rename.from)); }))
          << rename.to;
      EXPECT_GE(indexOf(*root, rename.to), 0) << rename.to;
    }
  }

  // A rename that the service refuses keeps the new title until the next listing.
  service.refuseRenamesTo("refused.txt");
  // Not sent through editAndWaitForTheListing: the check is for the title as it stands once the
  // alert appears, before another listing replaces it.
  root->renameItemAtIndex("refused.txt", indexOf(*root, "new.txt"));
  ASSERT_TRUE(runUntil([] { return !platform::AlertView::shownAlerts().empty(); }));
  EXPECT_TRUE(lastAlert().starts_with("Rename failed: "));
  EXPECT_GE(indexOf(*root, "refused.txt"), 0);
}

TEST_F(GoogleDocsProviderTest, DownloadsExportIntoTheFolderAndHideTheNoticeAfterTheLastOne) {
  service.add({.title = "Budget", .kind = "spreadsheet", .parent = "/", .content = "cells"});
  service.add({.title = "raw.bin", .kind = "file", .parent = "/", .content = "raw"});
  service.add({.title = "../../escape", .kind = "file", .parent = "/", .content = "x"});
  service.add({.title = "Empty", .kind = "document", .parent = "/", .hasContent = false});
  auto root = listedRoot();
  fs::path local = platform::AppFolders::documents() / "Local";
  auto destination = FileListProvider::initWithPath(local.string());

  // The two downloads share one notice: the count may rise by one for the pair, when the last of
  // them ends.
  std::size_t hidden = count(kHideActivityViewNotification);
  root->copyItemAtIndexToAtIndex(indexOf(*root, "Budget"), destination, -1);
  root->copyItemAtIndexToAtIndex(indexOf(*root, "raw.bin"), destination, -1);
  EXPECT_EQ(GoogleDocsProvider::pendingDownloads(), 2);
  ASSERT_TRUE(runUntil([] { return GoogleDocsProvider::pendingDownloads() == 0; }));
  EXPECT_EQ(count(kHideActivityViewNotification), hidden + 1);
  // The spreadsheet is exported, so its file gains the extension ods, which the title lacks; the 5
  // bytes are "cells".
  EXPECT_EQ(platform::readFile(local / "Budget.ods").value_or(platform::Data{}).size(), 5u);
  EXPECT_TRUE(fs::exists(local / "raw.bin"));
  // Sorted because either download may reach the service first.
  auto formats = service.exportFormats();
  std::sort(formats.begin(), formats.end());
  EXPECT_EQ(formats, (std::vector<std::string>{"", "ods"}));

  // Slashes in a title become underscores, so "../../escape" is one file name, ".._.._escape",
  // inside Local. The path checked afterwards is where two steps up from Local would have led.
  root->copyItemAtIndexToAtIndex(indexOf(*root, "../../escape"), destination, -1);
  ASSERT_TRUE(runUntil([] { return GoogleDocsProvider::pendingDownloads() == 0 && true; }));
  ASSERT_TRUE(runUntil([&] { return fs::exists(local / ".._.._escape"); }));
  EXPECT_FALSE(fs::exists(local.parent_path().parent_path() / "escape"));

  // The exported name already there: refused, the file kept.
  root->copyItemAtIndexToAtIndex(indexOf(*root, "Budget"), destination, -1);
  // The clash is with Budget.ods on disk, but the alert gives the title as the row shows it.
  EXPECT_EQ(lastAlert(), "File Budget at destination already exists.");
  // Nothing to fetch: no notice is left up.
  std::size_t shown = count(kShowActivityViewNotification);
  // An entry without content starts no download, so the notice must not go up: no download would
  // end and take it down again.
  root->copyItemAtIndexToAtIndex(indexOf(*root, "Empty"), destination, -1);
  EXPECT_EQ(count(kShowActivityViewNotification), shown);
  EXPECT_EQ(GoogleDocsProvider::pendingDownloads(), 0);
}

TEST_F(GoogleDocsProviderTest, UploadsGoToTheRootByTheExtensionTable) {
  // The lookup ignores case, which the upload of NOTES.TXT below relies on. An unknown extension
  // yields no entry rather than a default.
  EXPECT_EQ(googleDocsUploadTypeForExtension("TXT")->mimeType, "text/plain");
  EXPECT_EQ(googleDocsUploadTypeForExtension("pdf")->entryKind, "pdf");
  EXPECT_FALSE(googleDocsUploadTypeForExtension("qqq"));

  std::string folder = service.add({.title = "Sub", .kind = "folder", .parent = "/"});
  auto root = listedRoot();
  auto sub = std::dynamic_pointer_cast<GoogleDocsProvider>(root->getItems()[0]->subListProvider());
  sub->getItems();
  // The subfolder is empty, so waiting for rows would never end; the presence of a feed marks the
  // listing as arrived.
  ASSERT_TRUE(runUntil([&] { return sub->docListFeed().has_value(); }));
  fs::path local = platform::AppFolders::documents();
  ASSERT_TRUE(platform::writeFileAtomically(local / "NOTES.TXT", std::string_view("notes")));
  ASSERT_TRUE(platform::writeFileAtomically(local / "odd.qqq", std::string_view("odd")));

  // Both are sent through the subfolder's provider, yet the checks below find NOTES.TXT in the
  // root and nothing in the subfolder.
  sub->uploadItemAtIndex((local / "NOTES.TXT").string());
  sub->uploadItemAtIndex((local / "odd.qqq").string());
  ASSERT_TRUE(runUntil([&] { return service.uploads().size() == 2; }));
  auto uploads = service.uploads();
  // The two uploads may arrive in either order. Sorted by name, NOTES.TXT comes first because
  // capitals precede small letters.
  std::sort(uploads.begin(), uploads.end());
  EXPECT_EQ(uploads[0], (std::pair<std::string, std::string>{"NOTES.TXT", "text/plain"}));
  // An extension outside the table is still uploaded, under this fallback type.
  EXPECT_EQ(uploads[1], (std::pair<std::string, std::string>{"odd.qqq", "application/brisling"}));
  auto inRoot = service.titlesIn("/");
  EXPECT_NE(std::find(inRoot.begin(), inRoot.end(), "NOTES.TXT"), inRoot.end());
  EXPECT_TRUE(service.titlesIn(folder).empty());

  platform::AlertView::clearShownAlerts();
  sub->uploadFolder(FileListProvider::initWithPath(local.string()));
  EXPECT_EQ(lastAlert(), "We currently do not support uploading of a folder");
}

TEST_F(GoogleDocsProviderTest, DisplayAnnouncesTheFileAndRemovesThePreviousOne) {
  service.add({.title = "report.odt", .kind = "file", .parent = "/", .content = "odt bytes"});
  service.add({.title = "Sketch", .kind = "drawing", .parent = "/", .content = "pdf bytes"});
  service.add({.title = "Unsized", .kind = "document", .parent = "/", .content = "text", .chunked = true});
  auto root = listedRoot();
  // getStreamableURL takes the position in the feed, not the row, so the row is found by title and
  // its listIndex passed on.
  auto listIndexOf = [&](const std::string& title) { return root->getItems()[indexOf(*root, title)]->listIndex(); };

  // An OpenDocument file is fetched as it is stored (no export) and announced by the local path
  // the player shows, under its own name.
  root->getStreamableURL(listIndexOf("report.odt"));
  ASSERT_TRUE(runUntil([&] { return streamed.isDictionary(); }));
  const std::string document = *streamed[kTokenURLKey].stringValue();
  EXPECT_TRUE(document.starts_with("/")) << document;
  EXPECT_TRUE(document.ends_with("report.odt")) << document;
  EXPECT_EQ(platform::readFile(document).value_or(platform::Data{}).size(), 9u);
  // The fake service notes a request without an export format as "\x01".
  EXPECT_EQ(service.exportFormats(), (std::vector<std::string>{"\x01"}));

  // Without this the previous announcement would end the wait at once.
  streamed = platform::Value();
  root->getStreamableURL(listIndexOf("Sketch"));
  ASSERT_TRUE(runUntil([&] { return streamed.isDictionary(); }));
  std::string first = *streamed[kTokenURLKey].stringValue();
  // The file displayed before is gone by the time the next one is announced, so at most the latest
  // of these stays on disk.
  EXPECT_FALSE(fs::exists(document));
  EXPECT_EQ(platform::readFile(first).value_or(platform::Data{}).size(), 9u);
  EXPECT_TRUE(streamed[kTokenSerializedKey].stringValue()->starts_with("gdocs;drawing:"));

  // Served without a Content-Length: announced when the fetch ends.
  streamed = platform::Value();
  root->getStreamableURL(listIndexOf("Unsized"));
  ASSERT_TRUE(runUntil([&] { return streamed.isDictionary(); }));
  EXPECT_FALSE(fs::exists(first));
  // No sorting is needed here: each fetch was waited for before the next began. The drawing is
  // exported as pdf and the document as txt.
  EXPECT_EQ(service.exportFormats(), (std::vector<std::string>{"\x01", "pdf", "txt"}));
  // The announced path is also kept in the user defaults, and it must match the latest
  // announcement.
  EXPECT_EQ(platform::UserDefaults::standard().stringForKey(GoogleDocsProvider::kStreamDefaultsKey),
            streamed[kTokenURLKey].stringValue());
}

TEST_F(GoogleDocsProviderTest, SignOutLetsTheNextListingSignInAgain) {
  service.add({.title = "Report", .kind = "document", .parent = "/"});
  auto root = listedRoot();
  root->logoutRemoteProvider(std::nullopt);
  EXPECT_EQ(lastAlert(), "You are now signed out of Google Docs");
  // Signing out removes the stored tokens, so the listing below cannot resume silently: it returns
  // no rows and raises the sign-in screen.
  EXPECT_FALSE(platform::Keychain::valueForItem(GoogleDocsProvider::kKeychainItem));
  EXPECT_TRUE(root->getItems().empty());
  ASSERT_TRUE(root->signInScreen());
}

TEST_F(GoogleDocsProviderTest, WithoutAStoredSignInTheFirstListingAsksForOne) {
  // Undoes the sign-in planted by SetUp, before the provider is created.
  platform::Keychain::removeItem(GoogleDocsProvider::kKeychainItem);
  auto root = GoogleDocsProvider::init("/");
  EXPECT_TRUE(root->getItems().empty());
  ASSERT_TRUE(root->signInScreen());
  // Asking for a sign-in must not touch the service: there is no token to send yet.
  EXPECT_TRUE(service.requestLines().empty());
}

}  // namespace
}  // namespace tandor

/*
 * Drives a Dropbox-backed list provider against a fake service and checks what can be noticed from
 * outside: rows, alerts, posted notifications, and files on both sides. The fixture points the
 * shared session at that service and records five notifications with their payloads in members the
 * tests read. Work finishes on the run loop, so a test starts an operation, spins with runUntil
 * until an effect shows, and asserts afterwards. An account has to be linked before a listing can
 * arrive. Session, keychain, alerts and the pending-download count are reached through statics, so
 * tests take baselines or clear them before measuring.
 */
#include "cloud/dropbox/DropboxProvider.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "cloud/shared/CloudAnnouncements.h"
#include "filemanager/FileManager.h"
#include "files/providers/FileListProvider.h"
#include "platform/cloud/OAuth2Session.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/services/Keychain.h"
#include "platform/ui/AlertView.h"
#include "tests/cloud/ProviderRows.h"
#include "tests/peers/DropboxService.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;
using platform::DropboxSession;
using providerrows::indexOf;
using providerrows::lastAlert;
using providerrows::titles;

// Holds the fake service and everything heard from the notification center. The observers write
// into this object, so its members stand for what the test has seen so far, and counts are best
// compared with a baseline taken just before the step under test.
class DropboxProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shown alerts are kept statically: one left by an earlier test would satisfy alertShown() at
    // once.
    platform::AlertView::clearShownAlerts();
    // All three hosts get the same base address, so whatever the session sends to any of them
    // lands in one request log.
    DropboxSession::setHosts({service.base(), service.base(), service.base()});
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name :
         {kShowActivityViewNotification, kHideActivityViewNotification, ListProviderUpdateNotification,
          kStartPlayStreamNotification, kShowDocumentsinEditorNotification}) {
      // The loop variable is captured by value, since each observer outlives its turn of the loop.
      // posted gets an entry for every notification heard, messages only for those carrying a
      // text, so the two do not line up index by index.
      observers.push_back(center.addObserver(name, [this, name](const platform::Notification& n) {
        posted.push_back(name);
        if (auto it = n.userInfo.find(kMessageKey); it != n.userInfo.end()) messages.push_back(it->second.string());
        if (auto it = n.userInfo.find(kStreamTokenKey); it != n.userInfo.end()) streamed = it->second;
        if (auto it = n.userInfo.find(kFileTokenKey); it != n.userInfo.end()) edited = it->second;
      }));
    }
  }

  // Links the account as the connect page would: its callback address handed to the session.
  void link() {
    // Needs a link already under way: an unlinked provider must have been asked for its items
    // first, which leaves the connect address here. A failing ASSERT returns from this helper
    // only, not from the calling test.
    auto& session = DropboxSession::shared();
    ASSERT_FALSE(session.connectURL().empty());
    ASSERT_TRUE(session.handleOpenURL(service.linkCallback(session.connectURL())));
    ASSERT_TRUE(session.isLinked());
  }
  // A linked root provider whose first listing has arrived.
  std::shared_ptr<DropboxProvider> listedRoot() {
    // The first getItems() meets an unlinked account and starts the link; the second, after
    // link(), starts the listing. The wait is an EXPECT because ASSERT cannot be used in a
    // function that returns a value.
    auto root = DropboxProvider::init("/");
    root->getItems();
    link();
    root->getItems();
    EXPECT_TRUE(runUntil([&] { return root->refreshed(); }));
    return root;
  }
  long count(const std::string& name) const { return std::count(posted.begin(), posted.end(), name); }
  // Compares the whole request line, so a folder is not counted for its parent: "/" matches "GET
  // /1/metadata/dropbox/?list=true&file_limit=25000" but not the line for "/Docs".
  long metadataRequests(const std::string& target) const {
    auto lines = service.requestLines();
    return std::count(lines.begin(), lines.end(), "GET /1/metadata/dropbox" + target + "?list=true&file_limit=25000");
  }
  bool alertShown() const { return !platform::AlertView::shownAlerts().empty(); }

  // Declared first, so it is constructed before the service and the other members and destroyed
  // after them.
  testsupport::TempHome home;
  peers::DropboxService service;
  std::vector<platform::ObserverToken> observers;
  std::vector<std::string> posted;
  std::vector<std::string> messages;
  // Keeps just the latest token. A test that waits for a second one must first assign an empty
  // Value, or the old dictionary ends the wait immediately.
  platform::Value streamed;
  platform::Value edited;
};

TEST_F(DropboxProviderTest, AnUnlinkedAccountLinksThroughTheCallbackAddressAndKeepsItPrivate) {
  auto root = DropboxProvider::init("/");
  EXPECT_TRUE(root->getItems().empty());
  auto& session = DropboxSession::shared();
  EXPECT_EQ(platform::queryField(session.connectURL(), "k"), DropboxProvider::kAppKey);
  // The connect address is made without asking the service anything.
  EXPECT_TRUE(service.requestLines().empty());

  // A callback that does not answer this link, and an address of another scheme, link nothing.
  std::string callback = service.linkCallback(session.connectURL());
  // Everything before the state is genuine, so the state alone decides that this callback is
  // turned down.
  std::string forged = callback.substr(0, callback.find("state=")) + "state=forged";
  // The return value tells whether the address was one for the session to handle, not whether it
  // linked: the wrong state gives true, the https address false, and isLinked() stays false after
  // both.
  EXPECT_TRUE(session.handleOpenURL(forged));
  EXPECT_FALSE(session.handleOpenURL("https://example.test/1/connect?oauth_token=a"));
  EXPECT_FALSE(session.isLinked());

  // The callback turned down above has not used up the pending link, so the right one still
  // completes it.
  ASSERT_TRUE(session.handleOpenURL(callback));
  ASSERT_TRUE(session.isLinked());
  // The callback is good once.
  session.unlinkAll();
  EXPECT_TRUE(session.handleOpenURL(callback));
  EXPECT_FALSE(session.isLinked());

  // The earlier callback is spent, so a fresh listing attempt has to start a new link before
  // link() can answer it.
  root->getItems();
  link();
  auto stored = platform::Keychain::valueForItem(DropboxSession::kKeychainItem);
  ASSERT_TRUE(stored);
  EXPECT_NE(stored->find(peers::DropboxService::kUserId), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat(platform::Keychain::filePath().c_str(), &info), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
  // the owner, nothing for group or others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  root->getItems();
  // Waits for the user id as well as the listing, so the check below does not depend on which
  // comes first.
  ASSERT_TRUE(runUntil([&] { return root->currentUserID().has_value() && root->refreshed(); }));
  EXPECT_EQ(root->currentUserID(), peers::DropboxService::kUserId);
}

// The entries are added out of order on purpose: b.txt, Photos, a.mp3, Docs must come out as Docs,
// Photos, a.mp3, b.txt, folders first and each group by name.
TEST_F(DropboxProviderTest, ListsFoldersFirstAndListsAgainOnlyOnTheSecondRefresh) {
  service.addFile("/b.txt", "b");
  service.addFolder("/Photos");
  service.addFile("/a.mp3", "a");
  service.addFolder("/Docs");
  service.addFile("/Docs/inner.txt", "i");
  auto root = listedRoot();
  EXPECT_EQ(messages.front(), "Loading files from Dropbox...");
  EXPECT_EQ(count(ListProviderUpdateNotification), 1);

  auto rows = root->getItems();
  ASSERT_EQ(titles(*root), (std::vector<std::string>{"Docs", "Photos", "a.mp3", "b.txt"}));
  EXPECT_TRUE(rows[0]->isFolder());
  EXPECT_FALSE(rows[2]->isFolder());
  auto docs = std::dynamic_pointer_cast<DropboxProvider>(rows[0]->subListProvider());
  ASSERT_TRUE(docs);
  EXPECT_EQ(docs->currentPath(), "/Docs");
  // The first call starts the subfolder's own listing; the polling calls then see its rows once
  // they arrive.
  docs->getItems();
  ASSERT_TRUE(runUntil([&] { return !docs->getItems().empty(); }));
  EXPECT_EQ(titles(*docs), std::vector<std::string>{"inner.txt"});

  // The refresh answering the provider's own update asks for nothing; the next one lists again.
  EXPECT_EQ(metadataRequests("/"), 1);
  // This refresh just clears the refreshed flag, leaving the request count at 1. The file added
  // afterwards can therefore appear only through the second refresh, which brings the count to 2.
  root->refresh();
  EXPECT_FALSE(root->refreshed());
  EXPECT_EQ(metadataRequests("/"), 1);
  service.addFile("/c.txt", "c");
  root->refresh();
  ASSERT_TRUE(runUntil([&] { return indexOf(*root, "c.txt") >= 0; }));
  EXPECT_EQ(metadataRequests("/"), 2);
}

TEST_F(DropboxProviderTest, AFailedListingShowsTheErrorInTheAccountsAlert) {
  service.addFolder("/Gone");
  auto root = listedRoot();
  // Taken while the row still exists, so this provider goes on pointing at /Gone after the folder
  // is deleted.
  auto gone = std::dynamic_pointer_cast<DropboxProvider>(root->getItems()[0]->subListProvider());
  // The folder disappears on the service before it is opened.
  root->deleteItemAtIndex(0);
  ASSERT_TRUE(runUntil([&] { return !service.exists("/Gone"); }));
  gone->getItems();
  ASSERT_TRUE(runUntil([&] { return alertShown(); }));
  EXPECT_EQ(lastAlert(), "Error loading metadata: Path '/Gone' not found");
  EXPECT_EQ(platform::AlertView::lastShownAlert()->title(), "Dropbox Message");
  // The loading notice must be hidden after a failure too, or it would stay up over the alert.
  EXPECT_EQ(posted.back(), kHideActivityViewNotification);
}

TEST_F(DropboxProviderTest, DeletesExceptTheRootsExportAndOriginalFolders) {
  service.addFolder("/Export");
  service.addFolder("/Original");
  service.addFolder("/Work");
  service.addFolder("/Work/Export");
  service.addFile("/old.txt", "o");
  auto root = listedRoot();

  for (const auto& [title, alert] : {std::pair{"Export", "You cannot delete the Export folder."},
                                     std::pair{"Original", "You cannot delete the Original folder."}}) {
    // Cleared on each turn so that lastAlert() cannot return the text of the previous folder.
    platform::AlertView::clearShownAlerts();
    root->deleteItemAtIndex(indexOf(*root, title));
    EXPECT_EQ(lastAlert(), alert);
    EXPECT_TRUE(service.exists(std::string("/") + title));
  }

  // The protection goes by place as well as name: /Work/Export has a protected title but is not
  // directly under the root, so it is deleted.
  auto work = std::dynamic_pointer_cast<DropboxProvider>(root->getItems()[indexOf(*root, "Work")]->subListProvider());
  work->getItems();
  ASSERT_TRUE(runUntil([&] { return !work->getItems().empty(); }));
  work->deleteItemAtIndex(0);
  ASSERT_TRUE(runUntil([&] { return !service.exists("/Work/Export"); }));

  messages.clear();
  root->deleteItemAtIndex(indexOf(*root, "old.txt"));
  EXPECT_EQ(messages.front(), "Deleting  old.txt...");
  ASSERT_TRUE(runUntil([&] { return indexOf(*root, "old.txt") < 0; }));
  EXPECT_FALSE(service.exists("/old.txt"));
}

TEST_F(DropboxProviderTest, CreatesFoldersAndRenamesWithTheExtensionRule) {
  service.addFile("/notes.txt", "n");
  service.addFile("/taken.txt", "t");
  service.addFolder("/Folder");
  auto root = listedRoot();

  root->createFolder("Made");
  // Checked before the run loop turns again, so the notice is posted within the call itself.
  EXPECT_EQ(messages.back(), "Creating folder Made...");
  ASSERT_TRUE(runUntil([&] { return indexOf(*root, "Made") >= 0; }));

  // "notes" has no extension while notes.txt is a file, so the rename stops at the alert. The
  // folder below takes the equally bare name "Renamed" without complaint.
  root->renameItemAtIndex("notes", indexOf(*root, "notes.txt"));
  EXPECT_EQ(lastAlert(),
            "Your renamed file does not have an extension. Please rename with valid extension so that "
            "the file can be open");
  EXPECT_TRUE(service.exists("/notes.txt"));

  root->renameItemAtIndex("Renamed", indexOf(*root, "Folder"));
  EXPECT_EQ(messages.back(), "Renaming Folder to Renamed...");
  ASSERT_TRUE(runUntil([&] { return indexOf(*root, "Renamed") >= 0; }));
  EXPECT_FALSE(service.exists("/Folder"));

  // The service refuses a name that is taken: its reason is shown and the folder listed again.
  platform::AlertView::clearShownAlerts();
  // Baseline for the wait below, which needs both the alert and one more listing, in whichever
  // order they come.
  long listings = metadataRequests("/");
  root->renameItemAtIndex("taken.txt", indexOf(*root, "notes.txt"));
  ASSERT_TRUE(runUntil([&] { return alertShown() && metadataRequests("/") > listings; }));
  EXPECT_EQ(lastAlert(), "A file already exists at path '/taken.txt'");
  EXPECT_TRUE(service.exists("/notes.txt"));
}

TEST_F(DropboxProviderTest, DownloadsIntoALocalFolderStayInsideItAndReportTheBatch) {
  // An entry titled ".." would name the parent folder if used locally as it stands. It is saved
  // inside Local as "__", and the 6 bytes checked there are its content, "escape".
  service.addFile("/..", "escape");
  service.addFile("/one.txt", "first");
  service.addFile("/two.txt", "second");
  service.addFile("/here.txt", "new");
  auto root = listedRoot();
  fs::path local = platform::AppFolders::documents() / "Local";
  ASSERT_TRUE(platform::writeFileAtomically(local / "here.txt", std::string_view("old")));
  auto destination = FileListProvider::initWithPath(local.string());

  root->copyItemAtIndexToAtIndex(indexOf(*root, "here.txt"), destination, -1);
  EXPECT_EQ(lastAlert(), "File here.txt at destination already exists.");
  EXPECT_EQ(platform::readFile(local / "here.txt").value_or(platform::Data{}).size(), 3u);

  root->copyItemAtIndexToAtIndex(indexOf(*root, ".."), destination, -1);
  ASSERT_TRUE(runUntil([&] { return DropboxProvider::pendingDownloads() == 0; }));
  EXPECT_EQ(platform::readFile(local / "__").value_or(platform::Data{}).size(), 6u);
  EXPECT_FALSE(fs::exists(platform::AppFolders::documents() / "escape"));

  messages.clear();
  // Baselines taken just before the batch, as the earlier downloads have already hidden notices
  // and may have caused listings.
  long hidden = count(kHideActivityViewNotification);
  long listings = metadataRequests("/");
  root->copyItemAtIndexToAtIndex(indexOf(*root, "one.txt"), destination, -1);
  root->copyItemAtIndexToAtIndex(indexOf(*root, "two.txt"), destination, -1);
  EXPECT_EQ(messages.front(), "Downloading one.txt to Local folder...");
  // Both copies were started without the run loop turning in between, so neither can have finished
  // yet.
  EXPECT_EQ(DropboxProvider::pendingDownloads(), 2);
  ASSERT_TRUE(runUntil([&] { return DropboxProvider::pendingDownloads() == 0 && metadataRequests("/") > listings; }));
  // Of two downloads, whichever ends first leaves one, so this text comes exactly once; the order
  // of the two is left open.
  EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                          [](const std::string& m) { return m.ends_with(" downloaded...\n1 files remaining"); }),
            1);
  EXPECT_GT(count(kHideActivityViewNotification), hidden);
  EXPECT_TRUE(std::count(messages.begin(), messages.end(), "Downloading two.txt\n100% completed..."));
  // The batch ends with the fresh listing's update, after the notice has been hidden.
  EXPECT_EQ(posted.back(), ListProviderUpdateNotification);
  EXPECT_EQ(platform::readFile(local / "two.txt").value_or(platform::Data{}).size(), 6u);
}

TEST_F(DropboxProviderTest, ADownloadEndingAfterANewProviderResetTheCountStillEndsTheBatch) {
  service.addFile("/one.txt", "first");
  auto root = listedRoot();
  auto destination = FileListProvider::initWithPath((platform::AppFolders::documents() / "Local").string());
  root->copyItemAtIndexToAtIndex(indexOf(*root, "one.txt"), destination, -1);
  // Creating a provider sets the static count back to zero while the download is still running.
  // Its end must then neither take the count to -1 nor miss the hiding of the notice.
  DropboxProvider::init("/Other");  // a folder row listed meanwhile
  long hidden = count(kHideActivityViewNotification);
  ASSERT_TRUE(runUntil([&] { return count(kHideActivityViewNotification) > hidden; }));
  EXPECT_EQ(DropboxProvider::pendingDownloads(), 0);
  EXPECT_TRUE(std::none_of(messages.begin(), messages.end(),
                           [](const std::string& m) { return m.find("files remaining") != std::string::npos; }));
}

TEST_F(DropboxProviderTest, UploadsAndANewDocumentFromTheTemplateGoesToTheEditor) {
  auto root = listedRoot();
  fs::path local = platform::AppFolders::documents() / "report.txt";
  ASSERT_TRUE(platform::writeFileAtomically(local, std::string_view("report")));

  root->uploadItemAtIndex(local.string());
  EXPECT_EQ(messages.back(), "Uploading report.txt to\n/...");
  ASSERT_TRUE(runUntil([&] { return indexOf(*root, "report.txt") >= 0; }));
  EXPECT_EQ(service.content("/report.txt"), "report");
  EXPECT_TRUE(std::count(messages.begin(), messages.end(), "Uploading report.txt\n100% completed..."));
  // A plain upload does not open the editor; the template upload below does.
  EXPECT_EQ(count(kShowDocumentsinEditorNotification), 0);

  // The application's template, uploaded under a name that is taken, keeps both files.
  fs::path resources = home.path() / "resources";
  // The resources folder is a process-wide setting, so it is put back afterwards. The wait's
  // result is kept in a variable and asserted only after that, because a failing ASSERT would
  // leave the test before the restore.
  fs::path savedResources = platform::AppFolders::resources();
  ASSERT_TRUE(platform::writeFileAtomically(resources / "newdoc.txt", std::string_view("template")));
  platform::AppFolders::setResources(resources);
  root->createFileWithName((resources / "newdoc.txt").string(), "report.txt");
  EXPECT_EQ(messages.back(), "Creating report.txt in /...");
  bool announced = runUntil([&] { return edited.isString(); });
  platform::AppFolders::setResources(savedResources);
  ASSERT_TRUE(announced);
  EXPECT_EQ(service.content("/report (1).txt"), "template");
  // rfind from position 0 is a prefix test. The token carries the name the service chose, "/report
  // (1).txt", not the one asked for, and what follows "token-" is left open.
  EXPECT_EQ(edited.string().rfind("dropbox;/report (1).txt;token-", 0), 0u) << edited.string();

  root->uploadFolder(FileListProvider::initWithPath(platform::AppFolders::documents().string()));
  EXPECT_EQ(lastAlert(), "We currently do not support uploading of a folder");
}

TEST_F(DropboxProviderTest, DisplayAnnouncesTheStreamableAddressOrReportsThatThereIsNone) {
  service.addFile("/song.mp3", "music");
  auto root = listedRoot();

  // The doubled slash is kept in the serialized token, while the address from the service has a
  // single one.
  root->getStreamableURL("//song.mp3");
  ASSERT_TRUE(runUntil([&] { return streamed.isDictionary(); }));
  EXPECT_EQ(streamed[kTokenURLKey].stringValue(), service.base() + "/media/song.mp3");
  EXPECT_EQ(streamed[kTokenNameKey].stringValue(), "song.mp3");
  EXPECT_EQ(streamed[kTokenSerializedKey].stringValue().value_or("").rfind("dropbox;//song.mp3;token-", 0), 0u);
  EXPECT_EQ(root->currentStreamableURL(), service.base() + "/media/song.mp3");

  service.failMediaLinks(true);
  // Emptied so that the final check can tell that the failed request announced nothing.
  streamed = platform::Value();
  root->getStreamableURL("//song.mp3");
  ASSERT_TRUE(runUntil([&] { return alertShown(); }));
  EXPECT_EQ(lastAlert(), "Media link not available");
  EXPECT_FALSE(streamed.isDictionary());
}

TEST_F(DropboxProviderTest, SignOutMakesTheNextRequestsFailAndTheNextListingLinkAgain) {
  service.addFile("/a.txt", "a");
  auto root = listedRoot();
  auto& session = DropboxSession::shared();
  // Kept to show later that signing out and listing again starts a link with a new address rather
  // than reusing this one.
  std::string firstConnect = session.connectURL();

  root->logoutRemoteProvider(std::nullopt);
  EXPECT_EQ(lastAlert(), "You are now signed out of Dropbox");
  EXPECT_FALSE(session.isLinked());
  EXPECT_FALSE(platform::Keychain::valueForItem(DropboxSession::kKeychainItem));

  // An operation now reaches nothing on the service and says so.
  auto before = service.requestLines().size();
  // The refusal is decided locally: the alert is there when the call returns, and the service's
  // request log has not grown.
  root->createFolder("After");
  EXPECT_EQ(lastAlert(), platform::kDropboxNotLinkedDescription);
  EXPECT_EQ(posted.back(), kHideActivityViewNotification);
  EXPECT_EQ(service.requestLines().size(), before);

  // Unlike the folder operation, a listing on an unlinked account raises a new link; rows stay
  // empty and nothing is sent yet.
  EXPECT_TRUE(root->getItems().empty());
  EXPECT_NE(session.connectURL(), firstConnect);
  EXPECT_EQ(service.requestLines().size(), before);
}

}  // namespace
}  // namespace tandor

/*
 * Exercises the file manager's tabs, notices, file hand-over, prompts and editor slot through one
 * shown screen. Tests act through showTab, tab bar choices, notifications or direct controller
 * calls, then read which of the browser, content and list views is visible. Two pieces of state
 * run through many tests: the selected tab and the last remembered tab, to which dismissing the
 * player returns. Files are written into a fresh Documents folder, and alerts are taken from a
 * shared record. Whatever the view load must see has to be set after creation and before
 * showFileManager.
 */
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>

#include "filemanager/SerializedFileToken.h"
#include "files/tokens/LocalFileToken.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"
#include "tests/common/ListTestProviders.h"
#include "tests/filemanager/FileManagerFixture.h"
#include "tests/support/ArchiveFixtures.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;
using testing::FileManagerFixture;

class FileManagerTest : public FileManagerFixture {};

TEST_F(FileManagerTest, ViewLoadShowsTheBrowserAsTabZero) {
  auto browser = std::make_shared<platform::View>();
  manager = FileManager::create();
  // The browser view is set before the view loads. showFileManager keeps a manager that is already
  // there, so this one gets shown.
  manager->setBrowserView(browser);
  showFileManager();
  EXPECT_EQ(selectedTag(), 0);
  EXPECT_EQ(browser->superview(), manager->totalView());
  EXPECT_EQ(browser->frame(), manager->totalView()->bounds());
  EXPECT_FALSE(browser->isHidden());
  EXPECT_TRUE(manager->contentView()->isHidden());
  EXPECT_TRUE(manager->listviewHolder()->isHidden());
  EXPECT_TRUE(manager->activityView()->isHidden());
  EXPECT_EQ(stopLoadingCount, 0);
  EXPECT_TRUE(platform::Application::shared().isStatusBarHidden());
  ASSERT_EQ(manager->tabBar()->items().size(), 6u);
  // Tags equal positions, and other tests rely on that when they pick items()[2] for tag 2.
  for (int tag = 0; tag < 6; ++tag) EXPECT_EQ(manager->tabBar()->items()[static_cast<std::size_t>(tag)]->tag(), tag);
}

TEST_F(FileManagerTest, CreationKeepsTheDownloadsFolderOutOfBackups) {
  // The folder exists before the manager is made, so the mark is set on a folder that was already
  // there.
  fs::create_directories(documents / "Downloads");
  manager = FileManager::create();
  unsigned char value = 0;
  ssize_t size = ::getxattr((documents / "Downloads").c_str(), "user.tandor.MobileBackup", &value, 1);
  // Only a file system without extended attributes skips the test. If the attribute is merely
  // missing, the size is -1 with another error and the next check fails. The error number is read
  // right after the call, before anything can change it.
  if (size < 0 && errno == ENOTSUP) GTEST_SKIP() << "no extended attributes here";
  EXPECT_EQ(size, 1);
  EXPECT_EQ(value, 1);
}

// The cases run in order on one manager, and each starts from the state the one before left. Tags
// 4 and 0 do not change the remembered tab: after tag 3, showing the player keeps 3, and after tag
// 5, showing the browser keeps 5.
TEST_F(FileManagerTest, ShowTabForEveryTag) {
  struct Case {
    int tag;
    int selected;
    bool browserShown, contentShown, holderShown;
    int stopLoadings;
    int lastTab;
    bool statusBarHidden;
  } cases[] = {
      {1, 1, false, false, true, 1, 1, false},
      {2, 2, false, false, true, 1, 2, false},
      {3, 3, false, false, true, 1, 3, false},
      {4, 4, false, true, false, 1, 3, true},
      {5, 5, false, false, true, 1, 5, false},
      {0, 0, true, false, false, 0, 5, true},
      // A tag that no item has changes nothing on screen and posts nothing, but is remembered.
      {7, 0, true, false, false, 0, 7, false},
  };
  showFileManager();
  for (const auto& c : cases) {
    // Reset for each case, so the count covers a single showTab call: one for tabs 1 to 5, none
    // for the browser.
    stopLoadingCount = 0;
    manager->showTab(c.tag);
    EXPECT_EQ(selectedTag(), c.selected) << c.tag;
    EXPECT_EQ(!manager->browserView()->isHidden(), c.browserShown) << c.tag;
    EXPECT_EQ(!manager->contentView()->isHidden(), c.contentShown) << c.tag;
    EXPECT_EQ(!manager->listviewHolder()->isHidden(), c.holderShown) << c.tag;
    EXPECT_EQ(stopLoadingCount, c.stopLoadings) << c.tag;
    EXPECT_EQ(manager->lastTabView(), c.lastTab) << c.tag;
    EXPECT_EQ(platform::Application::shared().isStatusBarHidden(), c.statusBarHidden) << c.tag;
  }
}

TEST_F(FileManagerTest, DocumentsTabListsTheDocumentsFolderOnce) {
  testsupport::writeBytes(documents / "movie.mp4", "m");
  showFileManager();
  manager->showTab(FileManager::kTabDocuments);
  auto list = manager->fileList();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->view()->superview(), manager->listviewHolder());
  EXPECT_EQ(list->view()->frame(), manager->listviewHolder()->bounds());
  EXPECT_EQ(list->rootName(), "Documents");
  EXPECT_EQ(list->rowHeight(), 100.0);
  // The screen and the manager must share one provider object, so that a refresh of either
  // concerns the same listing.
  EXPECT_EQ(list->rootProvider(), manager->fileListProvider());
  EXPECT_EQ(manager->fileListProvider()->path(), platform::AppFolders::documents().string());
  EXPECT_EQ(list->currentListTable()->numberOfRowsInSection(0), 3);  // Network, the Downloads folder, the movie

  // Shown again: the same screen, refreshed, alone in the holder.
  testsupport::writeBytes(documents / "second.mp4", "s");
  // Leaves for the player and comes back, since returning to the tab is what has to pick up the
  // new file.
  manager->showTab(FileManager::kTabPlayer);
  manager->showTab(FileManager::kTabDocuments);
  EXPECT_EQ(manager->fileList(), list);
  // One subview means that the second showing did not stack another list on the first. The rows go
  // from 3 to 4 with second.mp4.
  EXPECT_EQ(manager->listviewHolder()->subviews().size(), 1u);
  EXPECT_EQ(list->currentListTable()->numberOfRowsInSection(0), 4);
}

TEST_F(FileManagerTest, TabBarChoiceAndPlayerDismissal) {
  showFileManager();
  // No list tab has been chosen yet, so dismissing the player stays on the browser.
  manager->viewerDismissed();
  EXPECT_EQ(selectedTag(), 0);
  manager->tabBar()->userSelectItem(*manager->tabBar()->items()[2]);
  EXPECT_EQ(selectedTag(), 2);
  manager->tabBar()->userSelectItem(*manager->tabBar()->items()[4]);
  EXPECT_EQ(selectedTag(), 4);
  // Tab 2 was chosen before the player, so the dismissal goes back to 2. The browser shown
  // afterwards does not replace that memory, and the notification below returns to 2 as well.
  manager->viewerDismissed();
  EXPECT_EQ(selectedTag(), 2);
  manager->showTab(0);
  platform::NotificationCenter::defaultCenter().post(kShowFileManagerNotification);
  EXPECT_EQ(selectedTag(), 2);
}

TEST_F(FileManagerTest, VersionGateAsksForAnUpdateWhenTheAppIsOlderThanRequired) {
  // The application's version is "1.0.0".
  struct Case {
    const char* required;
    bool asks;
  } cases[] = {{"1.0.10", true}, {"1.0.0.1", true}, {"2", true}, {"1.0.0", false}, {"0.9.99", false}, {"1", false}};
  showFileManager();
  for (const auto& c : cases) {
    platform::UserDefaults::standard().setString(kRequiredVersionKey, c.required);
    // Empties the record, so that only the alerts of the next two tab changes are compared.
    takeAlerts();
    manager->showTab(2);
    manager->showTab(3);
    // Two equal alerts are expected, one for each tab change: the question is asked again every
    // time and not once per run.
    auto expected =
        c.asks ? std::vector<std::string>(2, "Update Required|Version update at app store is required.|Update|0")
               : std::vector<std::string>{};
    EXPECT_EQ(takeAlerts(), expected) << c.required;
  }
  platform::UserDefaults::standard().setString(kRequiredVersionKey, "9");
  // The browser tab asks too, so the check is not limited to the list tabs.
  manager->showTab(0);
  auto alert = platform::AlertView::lastShownAlert();
  ASSERT_TRUE(alert);
  // The application object is shared and may already hold opened addresses from other tests, so
  // the count is compared with its value before the answer.
  std::size_t opened = platform::Application::shared().openedURLs().size();
  alert->answer(0);
  ASSERT_EQ(platform::Application::shared().openedURLs().size(), opened + 1);
  // showFileManager makes a tablet unless told otherwise, hence the tablet's address.
  EXPECT_EQ(platform::Application::shared().openedURLs().back(), FileManager::kTabletUpdateAddress);
}

TEST_F(FileManagerTest, BusyNoticeFromNotificationsHidesTenSecondsAfterTheFirstClosingOne) {
  // Made before the screen, so that time in this test moves only when advanced by hand.
  platform::ManualClock clock;
  showFileManager();
  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(kShowActivityViewNotification, nullptr, {{kMessageKey, platform::Value("Signing in")}});
  EXPECT_FALSE(manager->activityView()->isHidden());
  EXPECT_EQ(manager->activityLabel()->text(), "Signing in");
  // A plain busy notice is ended by the hide notification, with no time passing.
  center.post(kHideActivityViewNotification);
  EXPECT_TRUE(manager->activityView()->isHidden());

  // The first closing notice starts the ten seconds. The second, at 6 s, changes the text but not
  // the end: at 9.9 s the notice still shows, and at 10.1 s it is hidden. Had the second restarted
  // the wait, it would last until 16 s.
  center.post(kShowActivityViewCloseNotification, nullptr, {{kMessageKey, platform::Value("first")}});
  clock.advanceSeconds(6);
  center.post(kShowActivityViewCloseNotification, nullptr, {{kMessageKey, platform::Value("second")}});
  EXPECT_EQ(manager->activityLabel()->text(), "second");
  clock.advanceSeconds(3.9);
  EXPECT_FALSE(manager->activityView()->isHidden());
  clock.advanceSeconds(0.2);
  EXPECT_TRUE(manager->activityView()->isHidden());
}

TEST_F(FileManagerTest, HandedOverArchiveMovesIntoDocumentsAndShowsThem) {
  auto inbox = home.path() / "tmp" / "Inbox";
  fs::create_directories(inbox);
  testsupport::writeBytes(inbox / "photos.zip", "zip bytes");
  // Handed over before the view exists: the view load takes it in.
  manager = FileManager::create();
  manager->setUrlOpenFile((inbox / "photos.zip").string());
  showFileManager();
  EXPECT_EQ(testsupport::readBytes(documents / "photos.zip"), "zip bytes");
  // The file is moved and not copied, so the inbox copy must be gone, and the remembered path
  // follows the file to its new place.
  EXPECT_FALSE(fs::exists(inbox / "photos.zip"));
  EXPECT_EQ(manager->urlOpenFile(), (documents / "photos.zip").string());
  EXPECT_EQ(selectedTag(), 2);
  ASSERT_EQ(manager->fileList()->currentListTable()->numberOfRowsInSection(0), 3);  // with Network and Downloads

  // Handed over while the Documents list shows: it is listed at once.
  testsupport::writeBytes(inbox / "more.rar", "rar bytes");
  manager->setUrlOpenFile((inbox / "more.rar").string());
  // The view is already loaded, so nothing else in this test would take the file in; the call does
  // it. The list grows from 3 to 4 rows without a tab change.
  manager->playOpenUrlItemIfNeeded();
  EXPECT_EQ(manager->fileList()->currentListTable()->numberOfRowsInSection(0), 4);
}

TEST_F(FileManagerTest, HandedOverFilesThatAreNotArchivesOrWhoseNameIsTakenStayPut) {
  auto inbox = home.path() / "tmp" / "Inbox";
  fs::create_directories(inbox);
  testsupport::writeBytes(inbox / "song.mp3", "new song");
  testsupport::writeBytes(inbox / "taken.txt", "handed over");
  testsupport::writeBytes(documents / "taken.txt", "already there");
  showFileManager();

  // A song is brought into Documents like an archive, but the screen stays on the browser tab,
  // whereas an archive switches to Documents.
  manager->setUrlOpenFile((inbox / "song.mp3").string());
  manager->playOpenUrlItemIfNeeded();
  EXPECT_EQ(testsupport::readBytes(documents / "song.mp3"), "new song");
  EXPECT_EQ(selectedTag(), 0);

  // When the name is taken, neither file is changed and the inbox copy remains. The remembered
  // path still becomes the one in Documents, so it then names the file that was there before.
  manager->setUrlOpenFile((inbox / "taken.txt").string());
  manager->playOpenUrlItemIfNeeded();
  EXPECT_EQ(testsupport::readBytes(documents / "taken.txt"), "already there");
  EXPECT_EQ(testsupport::readBytes(inbox / "taken.txt"), "handed over");
  EXPECT_EQ(manager->urlOpenFile(), (documents / "taken.txt").string());

  // The last part of this path is "..", which is not a file name. It must raise an alert and move
  // nothing.
  manager->setUrlOpenFile((inbox / "..").string());
  manager->playOpenUrlItemIfNeeded();
  // No alert was taken earlier in the test, so a total of one also shows that the song and the
  // taken name raised none.
  EXPECT_EQ(takeAlerts().size(), 1u);
  EXPECT_TRUE(fs::exists(inbox));
}

TEST_F(FileManagerTest, RowsThatAreNotLocalArchivesExtractNothing) {
  testsupport::writeBytes(documents / "notes.txt", "n");
  // An archive name in capitals: selecting it must start no extraction, just as with a text file.
  testsupport::writeBytes(documents / "CAPS.ZIP", "z");
  showFileManager();
  manager->showTab(2);
  auto list = manager->fileList();

  auto cloud = std::make_shared<testing::RecordingProvider<IListProvider>>(testing::remoteAccountCapabilities());
  auto cloudArchive = cloud->addFile("remote.zip");
  cloudArchive->setParentListProvider(cloud);
  manager->itemSelectedFromController(cloudArchive, *list);
  EXPECT_EQ(takeAlerts(), (std::vector<std::string>{
                              "Extract Message|You need to download to your device before extracting.|Dismiss|99999"}));

  // Passes every row of the Documents listing, the Network and Downloads rows included, straight
  // to the handler. None may raise an alert or show the busy notice.
  for (const auto& item : manager->fileListProvider()->getItems()) manager->itemSelectedFromController(item, *list);
  EXPECT_TRUE(takeAlerts().empty());
  EXPECT_TRUE(manager->activityView()->isHidden());
  // No destination folder was made: the folders are still Downloads and the playlists' folder.
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(documents)) {
    if (entry.is_directory()) folders.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted before the comparison; "."
  // sorts before "D".
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{".playlists", "Downloads"}));
}

TEST_F(FileManagerTest, LongPressOffersTheFileToOtherApplications) {
  testsupport::writeBytes(documents / "doc.pdf", "pdf");
  showFileManager();
  manager->showTab(2);
  auto items = manager->fileListProvider()->getItems();
  // The result is dereferenced without a check, so doc.pdf must be in the listing; it was written
  // before the screen was shown.
  auto item = *std::find_if(items.begin(), items.end(), [](const auto& i) { return i->description() == "doc.pdf"; });
  manager->longPressFromController(item, *manager->fileList());
  const auto& menus = platform::DocumentInteractionController::presentedMenus();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].file, documents / "doc.pdf");
  // The menu is attached to the manager's own view, not to the list's.
  EXPECT_EQ(menus[0].view, manager->view().get());
  EXPECT_EQ(manager->documentController()->URL(), documents / "doc.pdf");

  auto cloud = std::make_shared<testing::RecordingProvider<IListProvider>>(testing::remoteAccountCapabilities());
  auto remote = cloud->addFile("remote.pdf");
  remote->setParentListProvider(cloud);
  manager->longPressFromController(remote, *manager->fileList());
  // The count stays at one: a file in an account has no local copy to offer, so the long press
  // opens no second menu.
  EXPECT_EQ(menus.size(), 1u);
}

TEST_F(FileManagerTest, RotationReachesTheListScreens) {
  showFileManager();
  manager->showTab(2);
  // The rotation is given to the manager alone; the list screen must learn of it from there.
  ASSERT_TRUE(manager->rotateToInterfaceOrientation(platform::InterfaceOrientation::LandscapeLeft));
  EXPECT_EQ(manager->fileList()->interfaceOrientation(), platform::InterfaceOrientation::LandscapeLeft);
}

TEST_F(FileManagerTest, PromptsAreSmallCentredSheetsOnTheTabletAndModalOnThePhone) {
  auto answered = [](const std::optional<std::string>&) {};
  showFileManager(true);
  auto prompt = std::make_shared<TextPrompt>("TextPrompt", "Name?", "", answered);
  manager->presentPrompt(prompt);
  EXPECT_EQ(manager->presentedViewController(), prompt.get());
  EXPECT_EQ(prompt->modalTransitionStyle(), platform::ModalTransitionStyle::CrossDissolve);
  auto centre = manager->view()->center();
  // The sheet is 400 by 200 and centred, so its origin lies 200 left of and 100 above the centre.
  // With a centre at (384, 512) it would start at (184, 412). The frame checked is that of the
  // view around the prompt.
  EXPECT_EQ(prompt->view()->superview()->frame(), platform::Rect(centre.x - 200, centre.y - 100, 400, 200));

  // showFileManager makes a new manager only when there is none, so the tablet's has to go first.
  // The next one is then created with the phone setting in place.
  manager.reset();
  showFileManager(false);
  auto phonePrompt = std::make_shared<TextPrompt>("TextPrompt", "Name?", "", answered);
  manager->presentPrompt(phonePrompt);
  // On the phone the root screen presents the prompt, while on the tablet the manager itself does.
  EXPECT_EQ(rootScreen->presentedViewController(), phonePrompt.get());
  EXPECT_EQ(phonePrompt->modalPresentationStyle(), platform::ModalPresentationStyle::FormSheet);
  // On the phone's narrow screen the field and both buttons lie inside it, side by side.
  const double width = window->bounds().width();
  // The layout checks mean something only on a screen narrower than the tablet's 400 wide sheet,
  // so a wider window stops the test here.
  ASSERT_LT(width, 400);
  EXPECT_EQ(phonePrompt->view()->bounds().width(), width);
  EXPECT_LE(phonePrompt->textControl()->frame().maxX(), width);
  EXPECT_LE(phonePrompt->okayButton()->frame().maxX(), width);
  EXPECT_GE(phonePrompt->okayButton()->frame().width(), 100);
  EXPECT_LE(phonePrompt->cancelButton()->frame().maxX(), phonePrompt->okayButton()->frame().minX());
}

TEST_F(FileManagerTest, EditorSlotUncoversTheContentForLocalDocumentsAndReturnsToDocuments) {
  testsupport::writeBytes(documents / "letter.docx", "d");
  testsupport::writeBytes(documents / "song.mp3", "s");
  showFileManager();
  // Sends the path the way other screens would: as a serialized token inside the notification,
  // which the manager has to turn back into a file.
  auto post = [](const std::string& path) {
    platform::NotificationCenter::defaultCenter().post(
        kShowDocumentsinEditorNotification, nullptr,
        {{kFileTokenKey, platform::Value(LocalFileToken::initWithFilePath(path)->getSerializedToken())}});
  };
  // A song is not a document for the editor, so the content stays covered.
  post((documents / "song.mp3").string());
  EXPECT_TRUE(manager->contentView()->isHidden());
  // A notification without a token must be ignored as well.
  platform::NotificationCenter::defaultCenter().post(kShowDocumentsinEditorNotification);
  EXPECT_TRUE(manager->contentView()->isHidden());
  post((documents / "letter.docx").string());
  EXPECT_FALSE(manager->contentView()->isHidden());
  // The content is uncovered although no editor object exists, so code that uses docEditor must
  // expect null.
  EXPECT_EQ(manager->docEditor(), nullptr);

  // Dismissal covers the content again and selects the Documents tab, even though no list tab had
  // been shown before.
  manager->editorDismissed();
  EXPECT_TRUE(manager->contentView()->isHidden());
  EXPECT_EQ(selectedTag(), 2);
}

TEST_F(FileManagerTest, EditorSlotTakesCloudDocumentsAndAsksForABoxOpenDocumentToBeDownloaded) {
  showFileManager();
  // A serialized token starts with its kind, and its fields are separated by semicolons. The first
  // path holds a semicolon itself, "/work/letter;2.docx", so the key and secret must be taken from
  // the end. The last case lacks those two fields and is refused. The gdocs token names a resource
  // without an extension and is still taken.
  struct Case {
    const char* serialized;
    bool taken;
  } cases[] = {
      {"dropbox;/work/letter;2.docx;key;secret", true},
      {"dropbox;/work/song.mp3;key;secret", false},
      {"box;/copies/sheet.xlsx", true},
      {"gdocs;resource-1;key;secret", true},
      {"ftp;/letter.docx", false},
      {"dropbox;/letter.docx", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.serialized);
    // Covers the content before each case; otherwise a document taken in one round would make the
    // next look taken too.
    manager->editorDismissed();
    platform::NotificationCenter::defaultCenter().post(kShowDocumentsinEditorNotification, nullptr,
                                                       {{kFileTokenKey, platform::Value(std::string(c.serialized))}});
    EXPECT_EQ(!manager->contentView()->isHidden(), c.taken);
  }

  manager->editorDismissed();
  // Drops earlier alerts, so that the last shown one can come only from the call below.
  platform::AlertView::clearShownAlerts();
  // The same account kind is taken with an .xlsx file above, so it is the .odt type that leads to
  // the download message here. The content must stay covered.
  manager->showDocumentsinEditor(fileTokenFromSerialized("box;/copies/report.odt"));
  EXPECT_TRUE(manager->contentView()->isHidden());
  auto alert = platform::AlertView::lastShownAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), FileManager::kInformationAlertTag);
  EXPECT_EQ(alert->title(), "Message");
  EXPECT_EQ(alert->message(), "You need to download file to your device first before editing.");
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Dismiss");
}

}  // namespace
}  // namespace tandor

/*
 * Checks the list of network sources: four fixed rows on show and, behind them, a list of saved
 * servers kept in an archive file. Several tests build a provider on archivePath(), change it,
 * then build a second one on the same path to see what reached the disk. Others work the Wi-Fi
 * row's On/Off control, try URLs, follow the one provider that the Network tab and the Documents
 * row share, and query an FTP list that answers nothing. Alerts and the listening address are
 * reached through static calls, so tests that depend on them set or clear them first.
 */
#include "cloud/network/RemoteSourceProvider.h"

#include <gtest/gtest.h>

#include <boost/asio.hpp>

#include <filesystem>

#include "cloud/box/BoxProvider.h"
#include "cloud/dropbox/DropboxProvider.h"
#include "cloud/network/FTPProvider.h"
#include "cloud/wifi/WifiTransferProvider.h"
#include "filemanager/FileManager.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;

class NetworkSourcesTest : public ::testing::Test {
 protected:
  std::string archivePath() const { return (platform::AppFolders::documents() / ".remotesources").string(); }
  // Reads the saved servers, which the rows never show; titles() reads the rows instead.
  static std::vector<std::string> descriptions(const RemoteSourceProvider& provider) {
    std::vector<std::string> out;
    for (const auto& source : provider.sources()) out.push_back(source->description);
    return out;
  }
  static std::vector<std::string> titles(RemoteSourceProvider& provider) {
    std::vector<std::string> out;
    for (const auto& row : provider.getItems()) out.push_back(row->description());
    return out;
  }

  // gtest builds a new fixture object for every TEST_F, so this home is in place before a test
  // body first asks for archivePath().
  testsupport::TempHome home;
};

TEST_F(NetworkSourcesTest, TheFirstUseCreatesAnEmptyArchiveAndTheRowsAreAlwaysTheFourFixedOnes) {
  auto provider = RemoteSourceProvider::createRemoteSource(archivePath());
  EXPECT_TRUE(fs::exists(archivePath()));
  EXPECT_TRUE(provider->sources().empty());
  const std::vector<std::string> fixed = {"Dropbox", "Google Docs", "Box", "WiFi Transfer"};
  EXPECT_EQ(titles(*provider), fixed);

  // Saving a server must leave the rows as they were, both in a provider read back from the
  // archive and in what each row is tied to.
  provider->createNewRemoteServerConnection(1, "files.example", "/pub", "anna", "secret");
  auto reread = RemoteSourceProvider::createRemoteSource(archivePath());
  EXPECT_EQ(titles(*reread), fixed);
  auto rows = reread->getItems();
  auto dropbox = std::dynamic_pointer_cast<DropboxProvider>(rows[0]->subListProvider());
  ASSERT_TRUE(dropbox);
  EXPECT_EQ(dropbox->currentPath(), "/");
  EXPECT_TRUE(std::dynamic_pointer_cast<BoxProvider>(rows[2]->subListProvider()));
  // An account read as a stream gives no bytes.
  for (int account = 0; account < 3; ++account) {
    auto stream = std::dynamic_pointer_cast<QMStreamProtocol>(rows[account]->subListProvider());
    std::uint8_t buffer[8] = {};
    ASSERT_TRUE(stream) << rows[account]->description();
    EXPECT_EQ(stream->readMaxLength(buffer, sizeof buffer), 0) << rows[account]->description();
  }
  EXPECT_FALSE(rows[3]->isFolder());
  for (const auto& row : rows) {
    auto remote = std::dynamic_pointer_cast<RemoteListItem>(row);
    ASSERT_TRUE(remote);
    // A server is in the archive by now, yet no row carries a source object, so code handed a row
    // must be ready for a null one.
    EXPECT_FALSE(remote->remoteSourceObject());
  }
  // The fixed rows offer nothing that would act on a saved server.
  EXPECT_FALSE(reread->canDelete() || reread->canReorder() || reread->canRename());
}

TEST_F(NetworkSourcesTest, SavedServersAreArchivedEditedAndReread) {
  auto provider = RemoteSourceProvider::createRemoteSource(archivePath());
  provider->createNewRemoteServerConnection(1, "first.example", "/a", "anna", "pw1");
  provider->createNewRemoteServerConnection(2, "second.example", "/b", "ben", "pw2");
  provider->createNewRemoteServerConnection(3, "third.example", "/c", "cleo", "pw3");
  // Each call uses the positions left by the one before: [first, second, third] becomes [first,
  // Renamed, third], then [third, first, Renamed] after moving 2 to 0, and deleting 1 takes out
  // first.
  provider->renameItemAtIndex("Renamed", 1);
  provider->moveItemAtIndexToAtIndex(2, provider, 0);
  provider->deleteItemAtIndex(1);

  auto reread = RemoteSourceProvider::createRemoteSource(archivePath());
  EXPECT_EQ(descriptions(*reread), (std::vector<std::string>{"third.example", "Renamed"}));
  // The entry created second: renaming replaced its description only, so the server, path and
  // login still have to match what was passed in.
  const auto& source = *reread->sources()[1];
  EXPECT_EQ(source.sourceType, 2);
  EXPECT_EQ(source.server, "second.example");
  EXPECT_EQ(source.path, "/b");
  EXPECT_EQ(source.loginName, "ben");
  EXPECT_EQ(source.password, "pw2");
}

TEST_F(NetworkSourcesTest, PositionsOutsideTheSavedServersChangeAndSaveNothing) {
  auto provider = RemoteSourceProvider::createRemoteSource(archivePath());
  provider->createNewRemoteServerConnection(0, "only.example", "", "", "");
  // With the archive gone, any later save would bring the file back, so its absence at the end
  // proves that none of the calls wrote.
  fs::remove(archivePath());
  provider->deleteItemAtIndex(3);
  provider->renameItemAtIndex("x", -1);
  provider->moveItemAtIndexToAtIndex(0, provider, 0);  // onto its own position
  // The list holds one server, so position 1 is already past its end and is refused as a target.
  provider->moveItemAtIndexToAtIndex(0, provider, 1);
  // Creating this provider writes an archive too, but under its own path, so the check on
  // archivePath() still holds.
  auto other = RemoteSourceProvider::createRemoteSource((platform::AppFolders::documents() / "other").string());
  provider->moveItemAtIndexToAtIndex(0, other, 0);
  EXPECT_FALSE(fs::exists(archivePath()));
  EXPECT_EQ(descriptions(*provider), std::vector<std::string>{"only.example"});
}

TEST_F(NetworkSourcesTest, AnUnreadableArchiveStartsAnEmptyList) {
  ASSERT_TRUE(platform::writeFileAtomically(archivePath(), std::string_view("not an archive")));
  // Unreadable contents count as no servers, and the provider keeps the path it was given for
  // later saves.
  auto provider = RemoteSourceProvider::createRemoteSource(archivePath());
  EXPECT_TRUE(provider->sources().empty());
  EXPECT_EQ(provider->fileName(), archivePath());
}

TEST_F(NetworkSourcesTest, TheWiFiRowsControlStartsAndStopsTheServer) {
  // Port 0 lets the system pick a free port, so the test can't collide with another server.
  WifiTransferProvider::setListeningAddress("127.0.0.1", 0);
  auto provider = RemoteSourceProvider::createRemoteSource(archivePath());
  auto wifiRow = provider->getItems()[3];
  platform::TableViewCell cell;
  provider->decorateItemCellItem(cell, *wifiRow);
  platform::SegmentedControl* control = nullptr;
  // The control has no accessor of its own; it is found by its type among the views that
  // decorateItemCellItem() put into the cell.
  for (const auto& view : cell.subviews()) {
    if (auto* segments = dynamic_cast<platform::SegmentedControl*>(view.get())) control = segments;
  }
  ASSERT_TRUE(control);
  EXPECT_EQ(control->titleForSegmentAtIndex(0), "On");
  // Segment 0 is On and segment 1 is Off, so a row decorated while the server is stopped shows 1.
  EXPECT_EQ(control->selectedSegmentIndex(), 1);

  control->selectSegment(0);
  EXPECT_TRUE(WifiTransferProvider::isServerRunning());
  control->selectSegment(1);
  EXPECT_FALSE(WifiTransferProvider::isServerRunning());
  // Runs whatever is waiting on the main run loop before clearing, so that an alert it raises is
  // dropped here as well and doesn't reach a later test.
  platform::RunLoop::main().poll();
  platform::AlertView::clearShownAlerts();
}

TEST_F(NetworkSourcesTest, AServerThatCannotStartTurnsTheSwitchBackOffAndSaysWhy) {
  boost::asio::io_context io;
  // This acceptor binds and listens on a port chosen by the system and holds it until the test
  // ends, so the server's own attempt to bind the same port must fail.
  boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
  WifiTransferProvider::setListeningAddress("127.0.0.1", taken.local_endpoint().port());
  auto provider = RemoteSourceProvider::createRemoteSource(archivePath());
  platform::TableViewCell cell;
  provider->decorateItemCellItem(cell, *provider->getItems()[3]);
  platform::SegmentedControl* control = nullptr;
  for (const auto& view : cell.subviews()) {
    if (auto* segments = dynamic_cast<platform::SegmentedControl*>(view.get())) control = segments;
  }
  ASSERT_TRUE(control);
  // Clears earlier alerts so that back() below can only be one raised by this start.
  platform::AlertView::clearShownAlerts();
  control->selectSegment(0);
  EXPECT_FALSE(WifiTransferProvider::isServerRunning());
  // The tap had moved the selection to 0; the failed start has to put it back to 1, or the row
  // would show a server that isn't running.
  EXPECT_EQ(control->selectedSegmentIndex(), 1);
  ASSERT_FALSE(platform::AlertView::shownAlerts().empty());
  EXPECT_EQ(platform::AlertView::shownAlerts().back()->message(), "Error starting HTTP Server: Address already in use");
  platform::AlertView::clearShownAlerts();
}

TEST_F(NetworkSourcesTest, SelectPortsStoresTheChosenIndex) {
  platform::SegmentedControl ports({"80", "8081", "443", "40124"});
  // What is stored is the position of the segment, not its title: choosing "443" saves 2.
  // Reordering the titles would therefore change the meaning of a value already saved.
  ports.setSelectedSegmentIndex(2);
  RemoteSourceProvider::selectPorts(ports);
  EXPECT_EQ(platform::UserDefaults::standard().integerForKey("QuilmPortValue"), 2);
}

TEST_F(NetworkSourcesTest, OpenURLAnswersOnlyForItsSchemeAndAListThatOpensTheFile) {
  auto provider = RemoteSourceProvider::createRemoteSource(archivePath());
  // The three URLs fail for different reasons: another scheme, a name that no row has, and a real
  // row, with %20 for its space, whose list doesn't open the file.
  EXPECT_FALSE(provider->openURL("http://Box/file.mp3"));
  EXPECT_FALSE(provider->openURL("qmremote://Nowhere/file.mp3"));
  EXPECT_FALSE(provider->openURL("qmremote://WiFi%20Transfer/file.mp3"));
}

TEST_F(NetworkSourcesTest, OneProviderServesTheNetworkTabAndTheDocumentsRow) {
  platform::AlertView::clearShownAlerts();
  auto manager = FileManager::create();
  auto rows = manager->fileListProvider()->getItems();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0]->description(), "Network");
  // Compares pointers: the row must hand out the manager's own provider, not a second one built on
  // the same archive.
  EXPECT_EQ(rows[0]->subListProvider(), manager->remoteSources());

  // The Documents provider leaves the row alone: it is no entry of the folder.
  manager->fileListProvider()->deleteItemAtIndex(0);
  manager->fileListProvider()->renameItemAtIndex("Elsewhere", 0);
  EXPECT_EQ(manager->fileListProvider()->getItems()[0]->subListProvider(), manager->remoteSources());
  EXPECT_FALSE(fs::exists(platform::AppFolders::documents() / "Elsewhere"));

  // The Network tab lists the same provider; its fixed rows open nothing when tapped.
  manager->showTab(FileManager::kTabNetwork);
  auto network = manager->remoteList();
  ASSERT_TRUE(network);
  EXPECT_EQ(network->rootProvider(), manager->remoteSources());
  for (const auto& row : manager->remoteSources()->getItems()) manager->itemSelectedFromController(row, *network);
  // Tapping each row in turn neither leaves the tab nor raises an alert, which is why alerts were
  // cleared at the start.
  EXPECT_EQ(manager->tabBar()->selectedItem()->tag(), FileManager::kTabNetwork);
  EXPECT_TRUE(platform::AlertView::shownAlerts().empty());
}

TEST_F(NetworkSourcesTest, ASavedServersListOffersAndAnswersNothing) {
  FTPProvider ftp("files.example", "/pub", "anna", "secret");
  const bool capabilities[] = {ftp.canEdit(),    ftp.canDelete(), ftp.canMove(),           ftp.canCopy(),
                               ftp.canReorder(), ftp.canRename(), ftp.canCreateFolders(),  ftp.canCancel(),
                               ftp.canUpload(),  ftp.canLogout(), ftp.canCreateDocument(), ftp.canAdd()};
  for (bool capability : capabilities) EXPECT_FALSE(capability);
  // Refreshing must not fill the list: it is still empty afterwards, and opening a row or reading
  // bytes still yields false and 0.
  ftp.refresh();
  EXPECT_TRUE(ftp.getItems().empty());
  ListItem row;
  EXPECT_FALSE(ftp.openFile(row));
  std::uint8_t buffer[8] = {};
  EXPECT_EQ(ftp.readMaxLength(buffer, sizeof buffer), 0);
}

}  // namespace
}  // namespace tandor

// The file manager as a person uses it on the phone: each tab tapped where the tab bar draws
// it, and the Documents list's own buttons tapped where its bars draw them.
#include <fstream>

#include "cloud/wifi/WifiTransferProvider.h"
#include "common/TreeViewController.h"
#include "platform/ui/SegmentedControl.h"
#include "tests/filemanager/FileManagerFixture.h"
#include "tests/support/Patience.h"
#include "tests/support/TapAt.h"

namespace tandor {
namespace {

using testsupport::reachable;
using testsupport::tapBarItem;

// Taps controls at their drawn places instead of calling their handlers, so a covered or misplaced
// control fails a test. The argument of showFileManager is false for the phone and true for the
// tablet.
class FileManagerControlsTest : public testing::FileManagerFixture {};

TEST_F(FileManagerControlsTest, EachTabItemShowsItsTabWhereATouchReachesIt) {
  auto browser = std::make_shared<platform::View>();
  // Made here by hand, so that the browser view can be set before the file manager is shown.
  manager = FileManager::create();
  manager->setBrowserView(browser);
  showFileManager(false);
  struct Case {
    int tag;
    // A function and not a pointer, so the view is looked up after its tab has been tapped.
    std::function<platform::View*()> shown;
  };
  const std::vector<Case> cases = {
      {FileManager::kTabDownloads, [&] { return manager->downloadList()->view().get(); }},
      {FileManager::kTabDocuments, [&] { return manager->fileList()->view().get(); }},
      {FileManager::kTabPlaylists, [&] { return manager->playlistList()->view().get(); }},
      {FileManager::kTabPlayer, [&] { return manager->player()->view().get(); }},
      {FileManager::kTabNetwork, [&] { return manager->remoteList()->view().get(); }},
      {FileManager::kTabBrowser, [&] { return browser.get(); }},
  };
  auto& bar = *manager->tabBar();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    // The tag doubles as the item's position in the bar, so the tab constants must keep to the
    // order of the items.
    ASSERT_TRUE(tapBarItem(bar, *bar.items().at(static_cast<std::size_t>(c.tag))));
    EXPECT_EQ(selectedTag(), c.tag);
    // The selected tag alone would not show that the tab's view is really on top and open to
    // touches.
    EXPECT_TRUE(reachable(*c.shown()));
  }
}

// A list tab shows the status bar; its navigation bar (and title) sits right below it.
TEST_F(FileManagerControlsTest, EachListTabsBarSitsBelowTheStatusBar) {
  showFileManager(false);
  auto& bar = *manager->tabBar();
  for (int tag :
       {FileManager::kTabDownloads, FileManager::kTabDocuments, FileManager::kTabPlaylists, FileManager::kTabNetwork}) {
    SCOPED_TRACE(tag);
    ASSERT_TRUE(tapBarItem(bar, *bar.items().at(static_cast<std::size_t>(tag))));
    auto list = manager->listScreen(tag);
    ASSERT_TRUE(list);
    auto& navigationBar = *list->listNav()->navigationBar();
    // The bar's own bounds say nothing about its place on the screen, so they are converted before
    // being compared with the status bar's frame.
    platform::Rect shown = navigationBar.convertRectToView(navigationBar.bounds(), nullptr);
    platform::Rect statusBar = platform::Application::shared().statusBarFrame();
    // With a status bar of no height, the next check could pass for a navigation bar at the very
    // top.
    EXPECT_GT(statusBar.height(), 0);
    EXPECT_EQ(shown.minY(), statusBar.maxY());
    EXPECT_TRUE(reachable(navigationBar));
  }
}

TEST_F(FileManagerControlsTest, TheDocumentsListsManageAndDoneButtonsToggleItsEditMode) {
  showFileManager(false);
  auto& bar = *manager->tabBar();
  ASSERT_TRUE(tapBarItem(bar, *bar.items().at(FileManager::kTabDocuments)));
  auto list = manager->fileList();
  ASSERT_TRUE(list);
  auto& toolbar = *list->toolbar();
  std::shared_ptr<platform::BarButtonItem> manage;
  for (const auto& item : toolbar.items()) {
    if (item->title() == "Manage") manage = item;
  }
  // The pointer stays null when no item has the title, and the test must end before it is read
  // through.
  ASSERT_TRUE(manage);
  ASSERT_TRUE(tapBarItem(toolbar, *manage));
  EXPECT_TRUE(list->isEditing());

  auto& navigationBar = *list->listNav()->navigationBar();
  // The button is looked up after the first tap, once the list is in edit mode.
  ASSERT_TRUE(tapBarItem(navigationBar, *navigationBar.topItem()->rightBarButtonItem()));
  EXPECT_FALSE(list->isEditing());
}

TEST_F(FileManagerControlsTest, TheNetworkTabsWiFiControlStartsAndStopsTheServerWhereItIsDrawn) {
  // Set before the server can be started. Port 0 lets the system choose a free port, so the test
  // does not depend on a fixed one.
  WifiTransferProvider::setListeningAddress("127.0.0.1", 0);
  showFileManager(false);
  auto& bar = *manager->tabBar();
  ASSERT_TRUE(tapBarItem(bar, *bar.items().at(FileManager::kTabNetwork)));
  // The control's bounds are used for the tap points below, so the layout must be up to date
  // first.
  window->layoutIfNeeded();
  platform::SegmentedControl* wifi = nullptr;
  for (auto* control : testsupport::shownControls(*manager->remoteList()->view())) {
    if (auto* segments = dynamic_cast<platform::SegmentedControl*>(control)) wifi = segments;
  }
  ASSERT_TRUE(wifi);
  // Gives the middle of one of two equal segments. For a control 200 wide that starts at 0, index
  // 0 gives 50 and index 1 gives 150.
  auto segment = [&](int index) {
    auto b = wifi->bounds();
    return platform::Point{b.minX() + b.width() * (index + 0.5) / 2, b.midY()};
  };
  // The first segment turns the server on and the second turns it off.
  ASSERT_TRUE(testsupport::tapOn(*wifi, segment(0)));
  EXPECT_TRUE(WifiTransferProvider::isServerRunning());
  ASSERT_TRUE(testsupport::tapOn(*wifi, segment(1)));
  EXPECT_FALSE(WifiTransferProvider::isServerRunning());
}

// Copy, tapped where the Documents list draws it on a marked row, into a folder chosen in the
// picker: the busy notice shows while the copy runs off the main thread, and once whole the copy
// is in its folder and the notice goes. On both idioms.
TEST_F(FileManagerControlsTest, ACopyRunsBehindTheBusyNoticeAndEndsInTheChosenFolder) {
  namespace fs = std::filesystem;
  fs::create_directories(documents / "dest");
  {
    // The inner block closes the stream, so the whole file is on disk before it is listed and
    // copied.
    std::ofstream file(documents / "clip.bin", std::ios::binary);
    file << std::string(8 << 20, 'c');
  }
  for (bool pad : {true, false}) {
    SCOPED_TRACE(pad ? "pad" : "phone");
    // The first pass leaves its copy in the folder. Without this removal the second pass would
    // copy onto an existing file, and the size check could pass on the old one.
    fs::remove(documents / "dest" / "clip.bin");
    // Dropped so that the second pass gets a file manager made for the other idiom.
    manager.reset();
    showFileManager(pad);
    auto& bar = *manager->tabBar();
    ASSERT_TRUE(tapBarItem(bar, *bar.items().at(FileManager::kTabDocuments)));
    auto list = manager->fileList();
    ASSERT_TRUE(list);
    // Searches the toolbar again at each call, as its items can change when the list enters edit
    // mode. It gives null for an unknown title, which is why the callers test the result before
    // they read through it.
    auto toolbarItem = [&](const std::string& title) {
      for (const auto& item : list->toolbar()->items()) {
        if (item->title() == title) return item;
      }
      return std::shared_ptr<platform::BarButtonItem>();
    };
    ASSERT_TRUE(toolbarItem("Manage") && tapBarItem(*list->toolbar(), *toolbarItem("Manage")));
    auto rows = manager->fileListProvider()->getItems();
    auto row =
        std::find_if(rows.begin(), rows.end(), [](const auto& item) { return item->description() == "clip.bin"; });
    ASSERT_NE(row, rows.end());
    // In edit mode the selection marks the row, which gives Copy something to work on.
    list->currentListTable()->userSelectRowAtIndexPath(
        platform::IndexPath::forRow(static_cast<int>(row - rows.begin())));
    ASSERT_TRUE(toolbarItem("Copy") && tapBarItem(*list->toolbar(), *toolbarItem("Copy")));
    // The picker sits in the list's popover on the tablet and is presented by the root screen on
    // the phone. The cast gives null if another screen is there, which the assertion catches.
    auto* picker = pad ? dynamic_cast<TreeViewController*>(list->tempPopover()->contentViewController().get())
                       : dynamic_cast<TreeViewController*>(rootScreen->presentedViewController());
    ASSERT_TRUE(picker);
    const auto& folders = picker->treeData();
    auto dest = std::find_if(folders.begin(), folders.end(), [](const auto& folder) { return folder.name == "dest"; });
    ASSERT_NE(dest, folders.end());
    // A folder's position in treeData() is also its row in the picker's table. Choosing it starts
    // the copy.
    picker->treeList()->userSelectRowAtIndexPath(platform::IndexPath::forRow(static_cast<int>(dest - folders.begin())));

    // Checked before the run loop gets a turn in this test, so the notice must be up as soon as
    // the folder is chosen.
    EXPECT_FALSE(manager->activityView()->isHidden());
    EXPECT_EQ(manager->activityLabel()->text(), "Copying file\rclip.bin");
    // The notice going away marks the end of the copy, so the file's size is read only after that;
    // 8 << 20 is 8388608 bytes.
    ASSERT_TRUE(runUntil([&] { return manager->activityView()->isHidden(); }));
    EXPECT_EQ(fs::file_size(documents / "dest" / "clip.bin"), 8u << 20);
    // No failure is reported (another test's server may still report its address meanwhile).
    for (const auto& alert : takeAlerts()) EXPECT_FALSE(alert.starts_with("Error|")) << alert;
  }
}

}  // namespace
}  // namespace tandor

// The settings table: its sections and rows, what the rows show of the stored settings, and where
// the controls sit in portrait and landscape.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/Window.h"
#include "tests/browser/settings/SettingsScreenFixture.h"

namespace {

using platform::Rect;
using settingstest::SettingsScreenTest;

// What a row shows as its name: its title, or the title of its button.
std::string rowName(const std::shared_ptr<platform::TableViewCell>& cell) {
  // The name is looked for in order: the cell's own title, the title of a button in it, then
  // "(control)" for a row that has views but no title. An empty string means a bare cell and
  // matches no expected row.
  if (!cell->textLabel()->text().empty()) return cell->textLabel()->text();
  if (auto* button = settingstest::SettingsScreenTest::control<platform::Button>(cell);
      button && !button->currentTitle().empty()) {
    return button->currentTitle();
  }
  return cell->subviews().empty() ? "" : "(control)";
}

TEST_F(SettingsScreenTest, FiveSectionsOfRowsInTheirOrder) {
  auto& screen = open();
  auto& table = *screen.tblView();
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected = {
      {"Browser Views", {"(control)"}},
      {"Flash Advanced", {"Bandwidth", "Mode", "Port", "Vantor Engine", "Local Access", "Run Diagnostic", "Timezone"}},
      {"Sharing", {"Mail Link to this Page"}},
      {"Privacy", {"Clear All", "Clear Cookies", "Clear History", "Clear Cache", "Private Browsing"}},
      {"Browser",
       {"Popup Blocker", "Brightness", "Rotation Lock", "Customize Colors", "User Agent", "(control)",
        "Print with AirPrint", "Help & Support", "Data Saving"}},
  };
  ASSERT_EQ(table.numberOfSections(), 5);
  for (int section = 0; section < 5; ++section) {
    const auto& [title, rows] = expected[static_cast<std::size_t>(section)];
    EXPECT_EQ(table.dataSource()->tableViewTitleForHeaderInSection(table, section), title);
    // This must stop the test on a mismatch, since the loop below uses the row number as an index
    // for both the table and the expected list.
    ASSERT_EQ(table.numberOfRowsInSection(section), static_cast<int>(rows.size())) << title;
    for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
      EXPECT_EQ(rowName(cell(section, row)), rows[static_cast<std::size_t>(row)]) << title << " " << row;
      EXPECT_EQ(table.rectForRowAtIndexPath(platform::IndexPath::forRow(row, section)).height(), 45);
    }
  }
  // The game rows and plug-in detection are never shown.
  EXPECT_EQ(table.numberOfRowsInSection(5), 0);
  EXPECT_EQ(segments(0, 0)->titleForSegmentAtIndex(2), "Split");
  EXPECT_EQ(segments(1, 1)->numberOfSegments(), 4);
  EXPECT_EQ(segments(1, 1)->titleForSegmentAtIndex(3), "Smooth");
  auto fontCell = cell(4, 5);
  // The font row has no title of its own and is listed as "(control)" above. Its name sits in an
  // extra label, so the search leaves out the cell's standard one.
  EXPECT_TRUE(std::any_of(fontCell->subviews().begin(), fontCell->subviews().end(), [&](const auto& view) {
    auto* label = dynamic_cast<platform::Label*>(view.get());
    return label && label != fontCell->textLabel() && label->text() == "Font Size";
  }));
}

TEST_F(SettingsScreenTest, FirstRunWritesTheSessionDefaultsButKeepsAStoredPort) {
  // Stored before the screen opens, so the first run finds a port and has to leave it alone.
  defaults().setInteger("QuilmPortValue", 2);
  open();
  EXPECT_EQ(defaults().integerForKey("QuilmFlashEngineV2"), 3);
  EXPECT_EQ(defaults().integerForKey("QuilmKinetic"), 0);
  EXPECT_EQ(defaults().integerForKey("QuilmPortValue"), 2);
  EXPECT_EQ(defaults().integerForKey("QuilmWifiStreamingQuality"), 3);
  EXPECT_EQ(defaults().integerForKey("QuilmMobileStreamingQuality"), 2);
  EXPECT_EQ(defaults().integerForKey("QuilmActiveMode"), 0);
  EXPECT_EQ(segments(1, 2)->selectedSegmentIndex(), 2);
  EXPECT_EQ(segments(1, 3)->selectedSegmentIndex(), 3);  // v4
  EXPECT_EQ(segments(1, 4)->selectedSegmentIndex(), 1);  // local access "Off" when unset
  // Building the Mode row stores the video mode it shows.
  EXPECT_EQ(segments(1, 1)->selectedSegmentIndex(), 0);
  // Comparing the stored object tells a written 0 from an absent key, which reading it as an
  // integer would not show.
  EXPECT_EQ(defaults().objectForKey("QuilmVideoMode"), platform::Value(0L));
}

TEST_F(SettingsScreenTest, BandwidthRowShowsTheProfileOfTheCurrentConnection) {
  struct Case {
    platform::NetworkStatus status;
    int shown;
  };
  for (const Case& c :
       {Case{platform::NetworkStatus::ReachableViaWiFi, 3}, Case{platform::NetworkStatus::ReachableViaWWAN, 2}}) {
    // Set before the screen opens, because the row picks its profile from the connection. The
    // values 3 and 2 are the first-run qualities for Wi-Fi and cellular.
    platform::Reachability::setOverride(c.status);
    open();
    EXPECT_EQ(segments(1, 0)->selectedSegmentIndex(), c.shown);
  }
}

TEST_F(SettingsScreenTest, RotationLockOffersOnlyOffAndStoresIt) {
  open();
  auto* rotation = segments(4, 2);
  ASSERT_EQ(rotation->numberOfSegments(), 1);
  EXPECT_EQ(rotation->titleForSegmentAtIndex(0), "Off");
  EXPECT_EQ(rotation->selectedSegmentIndex(), 0);
  // Here the segment index is not the stored value: the single "Off" segment has index 0 but
  // stands for a stored 1.
  EXPECT_EQ(defaults().integerForKey("QuilmRotationLock"), 1);
  // Tapping the segment already selected must neither post anything nor store its index 0 in place
  // of the 1.
  rotation->selectSegment(0);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(settings->ROTATION_LOCK(), 1);
}

TEST_F(SettingsScreenTest, ControlsFollowTheLayoutWidthInPortraitAndLandscape) {
  auto& screen = open();
  struct Case {
    platform::InterfaceOrientation orientation;
    platform::Size screenSize;
    double dataSavingX, buttonWidth;
  };
  // The widths follow the screen: the button is 75 narrower, so 480 gives 405 and 320 gives 245.
  // The data saving control moves from 310 to 160.
  for (const Case& c : {Case{platform::InterfaceOrientation::LandscapeLeft, {480, 320}, 310, 405},
                        Case{platform::InterfaceOrientation::Portrait, {320, 480}, 160, 245}}) {
    screen.rotateToInterfaceOrientation(c.orientation, 0);
    EXPECT_EQ(segments(4, 8)->frame(), Rect(c.dataSavingX, 8, 100, 30));
    EXPECT_EQ(button(4, 3)->frame().width(), c.buttonWidth);

    // On screen, with the Data Saving row scrolled to the top, its selected "Off" segment is
    // drawn where the control sits.
    platform::Screen::main().setSize(c.screenSize);
    platform::Window window;
    window.setRootViewController(settings);
    window.makeKeyAndVisible();
    Rect bounds(0, 0, c.screenSize.width, c.screenSize.height);
    screen.view()->setFrame(bounds);
    auto& table = *screen.tblView();
    table.setFrame(bounds);
    // Scrolling by the row's top edge puts that row at y = 0 of the picture, so positions inside
    // the cell can be used as screen positions.
    table.setContentOffset({0, table.rectForRowAtIndexPath(platform::IndexPath::forRow(8, 4)).minY()});
    table.layoutSubviews();
    platform::ScreenRenderer renderer(c.screenSize, 1);
    renderer.update(&window);
    renderer.writePNG(home.path() / "settings.png");
    // The control is 100 wide and 30 high from y = 8, so x + 75 lies in its right half and y = 23
    // is its middle line. In landscape that is 385. The second point, 20 to the left of the
    // control at 290, is plain row background.
    auto off = renderer.pixelAt(static_cast<int>(c.dataSavingX + 75), 23);
    auto left = renderer.pixelAt(static_cast<int>(c.dataSavingX - 20), 23);
    // Only the colours are compared. If the control were drawn elsewhere, both points would show
    // the same background.
    EXPECT_NE(std::tie(off.red, off.green, off.blue), std::tie(left.red, left.green, left.blue)) << c.dataSavingX;
    // The main screen is shared by the whole process, so its portrait size is put back for
    // whatever runs next.
    platform::Screen::main().setSize({320, 480});
  }
}

}  // namespace

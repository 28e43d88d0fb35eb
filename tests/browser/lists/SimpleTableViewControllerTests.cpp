/*
 * Checks the table of open web pages, whose first row adds a page and whose other rows stand for
 * the tabs. Row n is tab n - 1, and the tests follow that shift through drawing, deleting, picking
 * and dragging. Dragging changes the tabs model the screen was given; the other actions post
 * notifications, which the fixture records.
 */
#include "browser/lists/SimpleTableViewController.h"

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"

namespace {

using platform::IndexPath;
using tandor::BrowserObject;
using tandor::SimpleTableViewController;

class WebPagesScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"A", "B", "C"}) {
      tabs.append(BrowserObject::initWithUrlAndTitle(std::string("http://") + name + "/", name));
    }
    // The second tab is the shown one, so the eye is expected in table row 2.
    tabs.tabs()[1]->setIsActiveView(true);
    // The tabs are handed over before the view is first asked for, and the observers come after
    // both, so nothing posted during the set-up gets into posted.
    screen->setArryData(&tabs);
    screen->view();
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {tandor::kWebpagesAddedNotification, tandor::kWebpagesDeletedNotification,
                             tandor::kWebpagesSelectedNotification, tandor::kWebpagesRowChangedNotification}) {
      tokens.push_back(center.addObserver(name, [this](const platform::Notification& n) {
        posted.push_back(n.name);
        lastInfo = n.userInfo;
      }));
    }
  }
  platform::TableView& table() { return *screen->tblSimpleTable(); }
  std::vector<std::string> titles() {
    std::vector<std::string> out;
    for (auto& tab : tabs.tabs()) out.push_back(tab->webtitle());
    return out;
  }

  // The screen works on this very model through a pointer; declared first, it outlives the
  // fixture's own reference to the screen.
  tandor::TabsModel tabs;
  std::shared_ptr<SimpleTableViewController> screen = std::make_shared<SimpleTableViewController>();
  std::vector<std::string> posted;
  // Holds the values of the latest notification only; each new one replaces them.
  platform::Dictionary lastInfo;
  std::vector<platform::ObserverToken> tokens;
};

TEST_F(WebPagesScreenTest, RowsAreTheAddRowThenTheTabsWithAnEyeOnTheShownOne) {
  EXPECT_EQ(screen->view()->frame(), platform::Rect(70, 42, 400, 485));
  ASSERT_EQ(table().numberOfRowsInSection(0), 4);
  // The section's title is the table's own header, above the rows.
  EXPECT_EQ(table().dataSource()->tableViewTitleForHeaderInSection(table(), 0), "Web Pages");
  EXPECT_EQ(table().rectForHeaderInSection(0).height(), platform::TableView::kSectionHeaderHeight);
  EXPECT_EQ(table().rectForRowAtIndexPath(IndexPath::forRow(0)).minY(), platform::TableView::kSectionHeaderHeight);
  EXPECT_EQ(table().cellForRowAtIndexPath(IndexPath::forRow(0))->textLabel()->text(), "Add new webpage");
  for (int row = 1; row <= 3; ++row) {
    auto cell = table().cellForRowAtIndexPath(IndexPath::forRow(row));
    EXPECT_EQ(cell->textLabel()->text(), tabs.tabs()[static_cast<std::size_t>(row - 1)]->webtitle());
    EXPECT_EQ(cell->detailTextLabel()->text(), tabs.tabs()[static_cast<std::size_t>(row - 1)]->weburl());
    // The eye button is the last subview added to the cell. The cast gives null for another kind
    // of view, and the assertion then stops the test before the image is read.
    auto* eye = dynamic_cast<platform::Button*>(cell->subviews().back().get());
    ASSERT_TRUE(eye && eye->currentImage());
    EXPECT_EQ(eye->currentImage()->name(), row == 2 ? "eye.png" : "spacer.gif");
  }
}

// Table row 2 is tab 1, and that shifted index is what both the notification and rowtodelete
// carry.
TEST_F(WebPagesScreenTest, DeletingARowAsksToCloseItsTab) {
  ASSERT_TRUE(table().userDeleteRowAtIndexPath(IndexPath::forRow(2)));
  EXPECT_EQ(posted, std::vector<std::string>{"webpagesDeleted"});
  EXPECT_EQ(lastInfo.at("deleteindex").intValue(), 1);
  EXPECT_EQ(screen->rowtodelete(), 1);
  EXPECT_EQ(tabs.size(), 3u);  // the browser screen closes it
}

TEST_F(WebPagesScreenTest, PickingARowSelectsItsTabAndTheFirstRowAddsOne) {
  table().userSelectRowAtIndexPath(IndexPath::forRow(2));
  // Read before the second pick, so it shows the result of picking row 2: tab 1.
  EXPECT_EQ(screen->webviewselected(), 1);
  table().userSelectRowAtIndexPath(IndexPath::forRow(0));
  EXPECT_EQ(posted, (std::vector<std::string>{"webpagesSelected", "webpagesAdded"}));
}

// Moving table row 1 to row 3 takes tab 0 to position 2, which turns A, B, C into B, C, A.
TEST_F(WebPagesScreenTest, DraggingReordersTheBrowsersTabsButNeverOntoTheAddRow) {
  ASSERT_TRUE(table().userMoveRowAtIndexPathToIndexPath(IndexPath::forRow(1), IndexPath::forRow(3)));
  EXPECT_EQ(titles(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(posted, std::vector<std::string>{"webpagesRowChanged"});
  posted.clear();
  // Calls the screen's own move method instead of dragging in the table, so the refusal is seen to
  // come from the screen. Clearing posted first lets the last check speak for this move alone.
  screen->tableViewMoveRowAtIndexPathToIndexPath(table(), IndexPath::forRow(2), IndexPath::forRow(0));
  EXPECT_EQ(titles(), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_TRUE(posted.empty());
}

TEST_F(WebPagesScreenTest, ASingleTabCannotBeDragged) {
  while (tabs.size() > 1) tabs.removeAt(1);
  // The tabs were removed behind the table's back, so it has to read its rows again before they
  // are asked about.
  table().reloadData();
  EXPECT_FALSE(screen->tableViewCanMoveRowAtIndexPath(table(), IndexPath::forRow(1)));
  EXPECT_FALSE(screen->tableViewCanMoveRowAtIndexPath(table(), IndexPath::forRow(0)));
}

}  // namespace

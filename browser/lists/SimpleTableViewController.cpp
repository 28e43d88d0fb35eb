/*
 * Builds the web pages table in code and answers its data source and delegate calls straight from
 * the tabs model, keeping no copy of the rows. Row 0 adds a page, so row r stands for tab r - 1,
 * and the handlers convert between the two. What the person picks is stored in a field first and
 * announced through post afterwards, so a listener can read it from the controller. loadView has
 * to run before viewDidLoad, which works on the view and table made there.
 */
#include "browser/lists/SimpleTableViewController.h"

#include "common/SharedNotifications.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationItem.h"

namespace tandor {

using platform::IndexPath;
using platform::TableViewCellEditingStyle;

namespace {

const platform::Rect kScreenFrame{70, 42, 400, 485};
const platform::Rect kEyeButtonFrame{0, 0, 18, 18};

}  // namespace

SimpleTableViewController::SimpleTableViewController() = default;

// The table is shared and may outlive the controller, while it was given a bare this as data
// source and delegate; both are cleared so that it cannot call into a destroyed object. The table
// is null when the view was never loaded.
SimpleTableViewController::~SimpleTableViewController() {
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

void SimpleTableViewController::loadView() {
  auto view = std::make_shared<platform::View>(kScreenFrame);
  // A bar over the table holds the screen's one button, "Close".
  double barHeight = platform::NavigationBar::kHeight;
  closeBar_ = std::make_shared<platform::NavigationBar>(platform::Rect(0, 0, kScreenFrame.width(), barHeight));
  closeBar_->setAutoresizingMask(platform::AutoresizingFlexibleWidth);
  auto item = std::make_shared<platform::NavigationItem>();
  item->setRightBarButtonItem(platform::BarButtonItem::withTitle(platform::localized("Close"),
                                                                 platform::BarButtonItemStyle::Bordered,
                                                                 [this](platform::BarButtonItem&) { closePressed(); }));
  closeBar_->setItems({item});
  view->addSubview(closeBar_);
  table_ = std::make_shared<platform::TableView>(
      platform::Rect(0, barHeight, kScreenFrame.width(), kScreenFrame.height() - barHeight));
  // The table stretches both ways and the bar only in width, so extra height goes to the table and
  // the bar stays as high as it was made.
  table_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
  table_->setRowHeight(kWebPagesRowHeight);
  table_->setDataSource(this);
  table_->setDelegate(this);
  view->addSubview(table_);
  setView(view);
}

void SimpleTableViewController::viewDidLoad() {
  view()->setFrame(kScreenFrame);
  table_->setEditing(true, true);
  // The table stays in editing mode, where a table normally ignores taps on its rows; without this
  // line a tap would not reach tableViewDidSelectRowAtIndexPath.
  table_->setAllowsSelectionDuringEditing(true);
  editing_ = true;
  // A negative index set before the view loaded becomes the first tab.
  if (webviewselected_ < 0) webviewselected_ = 0;
}

void SimpleTableViewController::reloadTable() {
  if (table_) table_->reloadData();
}

// The controller goes along as the sender, which tells its posts from those TabViewsProvider makes
// under the same names.
void SimpleTableViewController::post(const char* name, platform::Dictionary userInfo) {
  platform::NotificationCenter::defaultCenter().post(name, this, std::move(userInfo));
}

int SimpleTableViewController::tableViewNumberOfRowsInSection(platform::TableView&, int) {
  // One row more than there are tabs: three tabs give four rows, and no tabs model gives just the
  // adding row.
  return static_cast<int>(tabCount()) + 1;
}

std::string SimpleTableViewController::tableViewTitleForHeaderInSection(platform::TableView&, int) {
  return platform::localized(kWebPagesSectionTitle);
}

std::shared_ptr<platform::TableViewCell> SimpleTableViewController::tableViewCellForRowAtIndexPath(
    platform::TableView&, IndexPath indexPath) {
  auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle, "Cell");
  if (indexPath.row == 0) {
    cell->textLabel()->setText(platform::localized(kAddNewWebpageRow));
    cell->setEditing(false);
    return cell;
  }
  auto index = static_cast<std::size_t>(indexPath.row - 1);
  // A row past the last tab gets a blank cell instead of a read outside the array.
  if (index >= tabCount()) return cell;
  const BrowserObject& tab = *arryData_->tabs()[index];
  cell->textLabel()->setText(tab.webtitle());
  cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
  cell->detailTextLabel()->setText(tab.weburl());
  cell->detailTextLabel()->setNumberOfLines(1);
  auto eye = std::make_shared<platform::Button>(platform::ButtonType::Custom, kEyeButtonFrame);
  eye->setBackgroundColor(platform::Color::clear());
  // Both kinds of tab get the button and only the picture differs, so a touch there also works on
  // a tab that is not shown.
  eye->setImage(platform::Image::named(tab.isActiveView() ? kShownTabImage : kHiddenTabImage));
  // The row is captured by value when the cell is built, so after tabs are added, deleted or moved
  // it is right again only once the table has been reloaded.
  eye->addTarget(platform::ControlEventTouchUpInside,
                 [this, indexPath](platform::Control&) { checkMenuFlashButtonTapped(indexPath); });
  cell->addSubview(eye);
  return cell;
}

TableViewCellEditingStyle SimpleTableViewController::tableViewEditingStyleForRowAtIndexPath(platform::TableView&,
                                                                                            IndexPath indexPath) {
  if (!editing_) return TableViewCellEditingStyle::None;
  return indexPath.row == 0 ? TableViewCellEditingStyle::Insert : TableViewCellEditingStyle::Delete;
}

void SimpleTableViewController::tableViewCommitEditingStyleForRowAtIndexPath(platform::TableView& table,
                                                                             TableViewCellEditingStyle style,
                                                                             IndexPath indexPath) {
  if (style == TableViewCellEditingStyle::Insert) {
    post(kWebpagesAddedNotification);
  } else if (style == TableViewCellEditingStyle::Delete) {
    // The tab is not removed here: deleting row 3 stores 2 and posts it under "deleteindex", and
    // the listener does the removal. The reload comes after the post so that a tab removed during
    // it is gone from the new rows.
    rowtodelete_ = indexPath.row - 1;
    post(kWebpagesDeletedNotification, {{kDeleteIndexKey, platform::Value(rowtodelete_)}});
    table.reloadData();
  }
}

bool SimpleTableViewController::tableViewCanMoveRowAtIndexPath(platform::TableView&, IndexPath indexPath) {
  // The adding row stays where it is, and a single tab has nowhere to go.
  return indexPath.row > 0 && tabCount() >= 2;
}

void SimpleTableViewController::tableViewMoveRowAtIndexPathToIndexPath(platform::TableView&, IndexPath from,
                                                                       IndexPath to) {
  if (from.row == 0 && to.row == 0) return;
  // Row 0 maps to index -1, which as an unsigned index is past every tab.
  auto source = static_cast<std::size_t>(from.row - 1);
  auto target = static_cast<std::size_t>(to.row - 1);
  if (source >= tabCount() || target >= tabCount()) return;
  // Dragging row 3 to row 1 calls move(2, 0). The post follows the move, so listeners find the new
  // order in the model.
  arryData_->move(source, target);
  post(kWebpagesRowChangedNotification);
}

void SimpleTableViewController::tableViewDidSelectRowAtIndexPath(platform::TableView&, IndexPath indexPath) {
  if (indexPath.row == 0) {
    post(kWebpagesAddedNotification);
    return;
  }
  // The index is stored before the post, since the notification itself carries none; touching row
  // 4 stores 3.
  webviewselected_ = indexPath.row - 1;
  if (webviewselected_ > static_cast<int>(tabCount())) webviewselected_ = 0;
  post(kWebpagesSelectedNotification);
}

void SimpleTableViewController::checkMenuFlashButtonTapped(IndexPath row) {
  // The eye takes the same path as the row's accessory button, so one method holds the range check
  // and the post for both.
  if (table_) tableViewAccessoryButtonTappedForRowWithIndexPath(*table_, row);
}

void SimpleTableViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(platform::TableView&,
                                                                                  IndexPath indexPath) {
  auto index = static_cast<std::size_t>(indexPath.row - 1);
  if (indexPath.row == 0 || index >= tabCount()) return;
  // Stored before the post, which does not name the tab; listeners get it from
  // activeFlashBrowserObject.
  activeFlashBrowserObject_ = arryData_->tabs()[index];
  post(kWebpagesFlashSelectedNotification);
}

void SimpleTableViewController::closePressed() { dismissViewController(true); }

void SimpleTableViewController::selectViews() {
  // The view-mode control this read was never filled in: the mode becomes Tabs.
  activemode_ = kViewModeTabs;
  post(kWebpagesViewChangedNotification);
}

}  // namespace tandor

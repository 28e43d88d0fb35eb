/*
 * Shows the open tabs as list rows and turns the list's edits into the notifications the web pages
 * screen also uses. A row's listIndex is the tab's position itself, with no adding row to
 * subtract. Adding and deleting leave the array alone and only post a request, while moving
 * changes it directly; each then ends with postUpdate.
 */
#include "browser/lists/TabViewsProvider.h"

#include "browser/lists/SimpleTableViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"

namespace tandor {

std::vector<std::shared_ptr<ListItem>> TabViewsProvider::getItems() {
  // The rows are rebuilt from nothing on each call, so rows handed out earlier may carry outdated
  // indexes.
  bookmarkList_.clear();
  if (webViews_) {
    for (std::size_t i = 0; i < webViews_->size(); ++i) {
      bookmarkList_.push_back(makeRow(webViews_->tabs()[i]->webtitle(), static_cast<int>(i)));
    }
  }
  return bookmarkList_;
}

void TabViewsProvider::postUpdate() {
  platform::NotificationCenter::defaultCenter().post(ListProviderUpdateNotification, this);
}

void TabViewsProvider::addItemToList() {
  platform::NotificationCenter::defaultCenter().post(kWebpagesAddedNotification, this);
  // Posted second, so that a listener acting on the request at once has changed the tabs before
  // the list is told to update.
  postUpdate();
}

void TabViewsProvider::deleteItemAtIndex(int index) {
  // The index goes out unchecked and unshifted: index 2 means the third tab.
  platform::NotificationCenter::defaultCenter().post(kWebpagesDeletedNotification, this,
                                                     {{kDeleteIndexKey, platform::Value(index)}});
  postUpdate();
}

void TabViewsProvider::moveItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>&,
                                                int destinationIndex) {
  if (!webViews_) return;
  auto count = webViews_->size();
  // Compared unsigned, so a negative row moves nothing.
  if (static_cast<std::size_t>(index) >= count || static_cast<std::size_t>(destinationIndex) >= count) return;
  webViews_->move(static_cast<std::size_t>(index), static_cast<std::size_t>(destinationIndex));
  platform::NotificationCenter::defaultCenter().post(kWebpagesRowChangedNotification, this);
  postUpdate();
}

void TabViewsProvider::decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) {
  if (!webViews_ || !cell.detailTextLabel()) return;
  auto index = static_cast<std::size_t>(item.listIndex());
  // A row can outlast its tab, so its index is checked against the present count, and a stale one
  // leaves the detail line unchanged.
  if (item.listIndex() >= 0 && index < webViews_->size())
    cell.detailTextLabel()->setText(webViews_->tabs()[index]->weburl());
}

}  // namespace tandor

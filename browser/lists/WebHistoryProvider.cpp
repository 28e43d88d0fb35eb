/*
 * Lists one tab's page titles from the last to the first and looks up each row's address by the
 * same index.
 */
#include "browser/lists/WebHistoryProvider.h"

#include "platform/ui/Label.h"

namespace tandor {

std::vector<std::shared_ptr<ListItem>> WebHistoryProvider::getItems() {
  bookmarkList_.clear();
  if (activeBrowserObj_) {
    const auto& titles = activeBrowserObj_->browserTitleHistory();
    // Three titles give rows with listIndex 2, 1 and 0. The size becomes an int before 1 is taken
    // off, so an empty history starts at -1 and makes no row.
    for (int i = static_cast<int>(titles.size()) - 1; i >= 0; --i) {
      bookmarkList_.push_back(makeRow(titles[static_cast<std::size_t>(i)], i));
    }
  }
  return bookmarkList_;
}

void WebHistoryProvider::decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) {
  if (!activeBrowserObj_ || !cell.detailTextLabel()) return;
  const auto& urls = activeBrowserObj_->browserUrlHistory();
  auto index = static_cast<std::size_t>(item.listIndex());
  // Titles and addresses are separate arrays, so the index is checked against the addresses' own
  // size.
  if (item.listIndex() >= 0 && index < urls.size()) cell.detailTextLabel()->setText(urls[index]);
}

}  // namespace tandor

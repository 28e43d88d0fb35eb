/*
 * Gives the browser's lists their close request and rows that point back to their provider.
 */
#include "browser/lists/BrowserListProvider.h"

#include "platform/foundation/NotificationCenter.h"

namespace tandor {

void BrowserListProvider::closeListSelected() {
  platform::NotificationCenter::defaultCenter().post(kCancelBookmarkNotification, this);
}

std::shared_ptr<ListItem> BrowserListProvider::makeRow(const std::string& description, int index) {
  auto row = std::make_shared<ListItem>();
  row->setDescription(description);
  row->setListIndex(index);
  // shared_from_this needs a shared_ptr to own the provider already, so no row can be made from a
  // constructor.
  row->setParentListProvider(shared_from_this());
  return row;
}

}  // namespace tandor

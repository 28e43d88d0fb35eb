#pragma once
// The list of one tab's own history, newest first; a row's listIndex is the entry's position
// in the tab's history. Nothing can be changed through it.
#include "browser/lists/BrowserListProvider.h"
#include "browser/tabs/BrowserObject.h"

namespace tandor {

class WebHistoryProvider : public BrowserListProvider {
 public:
  explicit WebHistoryProvider(std::shared_ptr<BrowserObject> tab) : activeBrowserObj_(std::move(tab)) {}

  std::vector<std::shared_ptr<ListItem>> getItems() override;
  void deleteItemAtIndex(int) override {}
  void moveItemAtIndexToAtIndex(int, const std::shared_ptr<IListProvider>&, int) override {}
  // The detail line shows the entry's address.
  void decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) override;

  const std::shared_ptr<BrowserObject>& activeBrowserObj() const { return activeBrowserObj_; }

 private:
  std::shared_ptr<BrowserObject> activeBrowserObj_;
};

}  // namespace tandor

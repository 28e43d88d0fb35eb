#pragma once
// The list of the open tabs, in the browser screen's order. It works on the screen's own array:
// "Add" and delete ask the screen, by notification, to open or close a tab; a drag reorders the
// array itself.
#include "browser/lists/BrowserListProvider.h"
#include "browser/tabs/BrowserObject.h"

namespace tandor {

class TabViewsProvider : public BrowserListProvider {
 public:
  using Tabs = std::vector<std::shared_ptr<BrowserObject>>;

  // `tabs`: the browser screen's array, which outlives the provider.
  explicit TabViewsProvider(Tabs* tabs) : webViews_(tabs) {}

  bool canEdit() override { return true; }
  bool canDelete() override { return true; }
  bool canReorder() override { return true; }
  bool canAdd() override { return true; }

  std::vector<std::shared_ptr<ListItem>> getItems() override;
  void addItemToList() override;
  void deleteItemAtIndex(int index) override;
  void moveItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination,
                                int destinationIndex) override;
  // The detail line shows the tab's address.
  void decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) override;

  Tabs* webViews() const { return webViews_; }

 private:
  void postUpdate();
  Tabs* webViews_;
};

}  // namespace tandor

#pragma once
// The list of the open tabs, in the browser screen's order. It works on the screen's own array:
// "Add" and delete ask the screen, by notification, to open or close a tab; a drag reorders the
// array itself.
#include "browser/lists/BrowserListProvider.h"
#include "browser/tabs/TabsModel.h"

namespace tandor {

class TabViewsProvider : public BrowserListProvider {
 public:
  // `tabs`: the browser screen's tabs, which outlive the provider.
  explicit TabViewsProvider(TabsModel* tabs) : webViews_(tabs) {}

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

  TabsModel* webViews() const { return webViews_; }

 private:
  void postUpdate();
  TabsModel* webViews_;
};

}  // namespace tandor

#pragma once
// What the browser's two extra lists (a tab's history, the open tabs) share: rows made from
// the browser's records, no folders, no copying, renaming, uploading or accounts; "Close"
// posts "cancelBookmark", on which the browser screen closes its list.
#include "common/IListProvider.h"

namespace tandor {

inline constexpr const char* kCancelBookmarkNotification = "cancelBookmark";

class BrowserListProvider : public IListProvider, public std::enable_shared_from_this<BrowserListProvider> {
 public:
  void refresh() override { getItems(); }
  void createFolder(const std::string&) override {}
  void renameItemAtIndex(const std::string&, int) override {}
  void copyItemAtIndexToAtIndex(int, const std::shared_ptr<IListProvider>&, int) override {}
  void uploadItemAtIndex(const std::string&) override {}
  void logoutRemoteProvider(const std::optional<std::string>&) override {}

  bool implementsCloseListSelected() const override { return true; }
  void closeListSelected() override;

  // The rows last built by getItems.
  const std::vector<std::shared_ptr<ListItem>>& bookmarkList() const { return bookmarkList_; }

 protected:
  std::shared_ptr<ListItem> makeRow(const std::string& description, int index);
  std::vector<std::shared_ptr<ListItem>> bookmarkList_;
};

}  // namespace tandor

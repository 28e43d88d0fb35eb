#pragma once
// The list source of one bookmark folder: its bookmarks and sub-folders in the order of the
// stored list, and at the top level first the open tabs ("Current Tabs") and the active tab's
// history ("History"). Through it the user adds the current page, creates, renames and deletes
// folders and bookmarks, reorders them and moves bookmarks into other folders; every change is
// written to the store at once and announced with ListProviderUpdateNotification.
#include <memory>
#include <string>
#include <vector>

#include "browser/bookmarks/BookmarkTree.h"
#include "browser/tabs/TabsModel.h"
#include "common/IListProvider.h"
#include "platform/ui/ViewController.h"

namespace tandor {

inline constexpr const char* kFolderExistsMessage = "Folder already exist. Please use another folder name.";
inline constexpr const char* kCannotMoveListsMessage = "You cannot move History or Current Tabs.";
inline constexpr const char* kCannotMoveFolderMessage = "Moving folder %@ is not supported at this time.";
inline constexpr const char* kEditBookmarkTitlePrompt = "Edit Bookmark Title";
inline constexpr const char* kHistoryRowTitle = "History";
inline constexpr const char* kCurrentTabsRowTitle = "Current Tabs";

class BookmarkProvider : public BookmarkFolderProvider, public std::enable_shared_from_this<BookmarkProvider> {
 public:
  // `tabs`: the browser screen's tabs, which outlive the provider.
  BookmarkProvider(std::string path, std::shared_ptr<BookmarkData> currentPage,
                   std::shared_ptr<BrowserObject> activeTab, TabsModel* tabs);

  bool canEdit() override { return true; }
  bool canDelete() override { return true; }
  bool canMove() override { return true; }
  bool canReorder() override { return true; }
  bool canRename() override { return true; }
  bool canCreateFolders() override { return true; }
  bool canAdd() override { return true; }

  void refresh() override;
  std::vector<std::shared_ptr<ListItem>> getItems() override;
  void refreshBookmarkList();
  // The flat index of a row of this folder; -1 for the two extra folders and past the end.
  int mapRealIndex(int row) const;

  void addItemToList() override;
  // nullopt (cancelled) adds nothing.
  void addItemToBookmark(const std::optional<std::string>& title);
  void createFolder(const std::string& name) override;
  void renameItemAtIndex(const std::string& name, int index) override;
  void deleteItemAtIndex(int index) override;
  void moveItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination,
                                int destinationIndex) override;
  void copyItemAtIndexToAtIndex(int, const std::shared_ptr<IListProvider>&, int) override {}
  void uploadItemAtIndex(const std::string&) override {}
  void logoutRemoteProvider(const std::optional<std::string>&) override {}
  void decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) override;
  bool implementsCloseListSelected() const override { return true; }
  void closeListSelected() override;

  // The screen that presents the title prompt on the tablet (the bookmark list screen); sub-folder
  // providers inherit it.
  void setPresenter(std::weak_ptr<platform::ViewController> presenter) { presenter_ = std::move(presenter); }

  const BookmarkEntries& bookmarkData() const { return bookmarkData_; }
  const std::string& bookmarkPath() const { return bookmarkPath_; }
  const std::shared_ptr<BookmarkData>& currentBookmarkData() const { return currentBookmarkData_; }
  const std::vector<std::shared_ptr<ListItem>>& bookmarkList() const { return bookmarkList_; }

 private:
  bool isTopLevel() const { return bookmarkPath_ == kBookmarkRootPath; }
  bool validIndex(int index) const { return index >= 0 && static_cast<std::size_t>(index) < bookmarkData_.size(); }
  void archiveAndAnnounce();
  std::shared_ptr<ListItem> makeRow(const std::string& description, int index);
  static void alert(const std::string& message);

  BookmarkEntries bookmarkData_;
  std::string bookmarkPath_;
  std::shared_ptr<BookmarkData> currentBookmarkData_;
  std::vector<std::shared_ptr<ListItem>> bookmarkList_;
  bool built_ = false;
  std::shared_ptr<BrowserObject> activeBrowserObj_;
  TabsModel* tabViews_;
  std::weak_ptr<platform::ViewController> presenter_;
};

}  // namespace tandor

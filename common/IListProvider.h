#pragma once
// The contract between a list screen and the source of its rows. Row indexes handed to the
// operations are positions in the provider's last getItems answer, which it keeps unchanged
// until its next refresh (several marked rows are handed over one after another).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ListItem.h"
#include "platform/ui/TableViewCell.h"

namespace tandor {

// Posted by a provider (object: the provider) whenever its rows change without a user action
// on the screen; every loaded list screen refreshes its current level. Post it on the main
// thread: the screens touch their tables in the handler.
inline constexpr const char* ListProviderUpdateNotification = "ListProviderUpdateNotification";

class IListProvider {
 public:
  virtual ~IListProvider() = default;

  // Capabilities: which buttons and gestures the list screens offer; none unless a provider
  // says so.
  virtual bool canEdit() { return false; }
  virtual bool canDelete() { return false; }
  virtual bool canMove() { return false; }
  virtual bool canCopy() { return false; }
  virtual bool canReorder() { return false; }
  virtual bool canRename() { return false; }
  virtual bool canCreateFolders() { return false; }
  virtual bool canCancel() { return false; }
  virtual bool canUpload() { return false; }
  virtual bool canLogout() { return false; }
  virtual bool canCreateDocument() { return false; }
  virtual bool canAdd() { return false; }

  // Reloads the rows from the source; getItems answers the new rows afterwards.
  virtual void refresh() = 0;
  virtual std::vector<std::shared_ptr<ListItem>> getItems() = 0;
  // Deletes the row and drops it from getItems at once.
  virtual void deleteItemAtIndex(int index) = 0;
  // Creates the folder and includes it in getItems at once.
  virtual void createFolder(const std::string& name) = 0;
  virtual void renameItemAtIndex(const std::string& name, int index) = 0;
  // Into `destination`; destinationIndex -1 means no particular position. With this provider
  // itself as destination and a real index it is a reorder.
  virtual void moveItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination,
                                        int destinationIndex) = 0;
  virtual void copyItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination,
                                        int destinationIndex) = 0;
  // Uploads the local file at `path` (folder path, "/", file name) into this list.
  virtual void uploadItemAtIndex(const std::string& path) = 0;
  // A folder chosen in the upload picker; accounts that take only files say so to the user.
  virtual void uploadFolder(const std::shared_ptr<IListProvider>&) {}
  virtual void logoutRemoteProvider(const std::optional<std::string>& account) = 0;

  // Optional operations.
  // Adjusts the cell the screen built for the row (image, extra text).
  virtual void decorateItemCellItem(platform::TableViewCell&, ListItem&) {}
  virtual bool openFile(ListItem&) { return false; }
  // Called for "Add"; a provider that can add implements it.
  virtual void addItemToList() {}
  // A provider that implements closeListSelected answers YES here; the phone's navigation bar
  // then shows "Close".
  virtual bool implementsCloseListSelected() const { return false; }
  virtual void closeListSelected() {}
};

// The provider kinds that the list screens tell apart (by kind, so subclasses count): a folder
// of local files, whose files the folder-tree picker answers by path and whose copy button
// reads "Copy"; and a bookmark folder. The file manager's and the browser's folder providers
// derive from these.
class LocalFolderProvider : public IListProvider {
 public:
  // The folder's path; a sub-folder's is its parent's path, "/" and its name.
  virtual std::string path() const = 0;
};

class BookmarkFolderProvider : public IListProvider {};

}  // namespace tandor

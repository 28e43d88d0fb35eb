#pragma once
// The list of one local folder: its sub-folders (each with a provider of its own), then its
// files, without the program's bookkeeping files. It carries out the list screen's file
// operations on the disk, keeping each file's thumbnail beside it, and decorates rows with a
// folder image or the file's thumbnail.
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/IListProvider.h"
#include "files/providers/BackgroundCopies.h"
#include "files/providers/FileListItem.h"

namespace tandor {

class FileListProvider : public LocalFolderProvider, public std::enable_shared_from_this<FileListProvider> {
 public:
  // The thumbnail accessory: a 120 x 100 view holding the picture at (0, 10), 100 x 80.
  static constexpr double kThumbnailAccessoryWidth = 120, kThumbnailAccessoryHeight = 100;

  // Creates the folder (with missing parents) when it does not exist, and builds the rows.
  static std::shared_ptr<FileListProvider> initWithPath(const std::string& path);

  std::string path() const override { return path_; }
  // The list that the first row, "Network", opens; the documents folder's provider is given it,
  // and with it lists that row first.
  void setNetworkSources(std::shared_ptr<IListProvider> sources);
  const std::vector<std::shared_ptr<FileListItem>>& fileCache() const { return fileCache_; }

  bool canEdit() override { return true; }
  bool canDelete() override { return true; }
  bool canMove() override { return true; }
  bool canCopy() override { return true; }
  bool canRename() override { return true; }
  bool canCreateFolders() override { return true; }

  void refresh() override;
  std::vector<std::shared_ptr<ListItem>> getItems() override;
  void deleteItemAtIndex(int index) override;
  void createFolder(const std::string& name) override;
  void renameItemAtIndex(const std::string& name, int index) override;
  void moveItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination,
                                int destinationIndex) override;
  void copyItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination,
                                int destinationIndex) override;
  void uploadItemAtIndex(const std::string&) override {}
  void logoutRemoteProvider(const std::optional<std::string>&) override {}
  void decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) override;

  // The file operations proper: the entry at `srcPath` goes to `destPath`, its thumbnail with it;
  // neither ever replaces what is at `destPath`. A move that fails leaves the entry in place and
  // answers why (file_exists, filename_too_long...). A copy, and a move to another file system,
  // runs off the main thread behind the busy notice (see BackgroundCopies): it is written under a
  // hidden name and takes its own only once complete; one that fails leaves nothing behind and is
  // reported by alert, and the lists showing are refreshed when it ends.
  struct FileTransfer {
    std::string srcPath;
    std::string destPath;
  };
  std::error_code fileMoveItem(const FileTransfer& transfer);
  void fileCopyItem(const FileTransfer& transfer);
  // The copies under way, shared by this provider and those of its sub-folders.
  const std::shared_ptr<BackgroundCopies>& backgroundCopies() const { return copies_; }

  // Whether a file of that name is left out of the listing (and of the Wi-Fi server): hidden
  // names and the program's own files kept in the documents folder, and the program's writes
  // on their way and copies set aside of those ("history.plist.corrupt-DATE"); a person's own
  // "backup.tmp-2024-05" is listed.
  static bool isHiddenFileName(const std::string& name);
  // Whether an entry of that name is listed: a file's name must not be hidden as above, a
  // folder's must not begin with ".".
  static bool isListedName(const std::string& name, bool folder);

  // An alert titled "Error" with the message and the button "Dismiss".
  void alert(const std::string& message);
  // The UTF-16 code units of the text in lower-case hexadecimal without leading zeros, joined.
  static std::string stringToHex(const std::string& text);

 protected:
  // Creates the folder (0700) when missing.
  explicit FileListProvider(std::string path);

 private:
  // The provider of a sub-folder that a listing found: it shares its parent's copies and never
  // makes its folder. A folder removed between the listing and this provider (an extraction
  // that failed taking its empty folder back) stays removed instead of coming back empty.
  FileListProvider(std::string path, std::shared_ptr<BackgroundCopies> copies);
  enum class Transfer { Move, Copy };
  std::shared_ptr<FileListItem> itemAt(int index) const;
  void transferItem(int index, const std::shared_ptr<IListProvider>& destination, Transfer kind);
  void copyInBackground(const FileTransfer& transfer, bool removeSource);

  std::string path_;
  std::shared_ptr<IListProvider> networkSources_;
  std::vector<std::shared_ptr<FileListItem>> fileCache_;
  std::shared_ptr<BackgroundCopies> copies_;
};

}  // namespace tandor

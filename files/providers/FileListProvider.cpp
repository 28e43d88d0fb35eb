#include "files/providers/FileListProvider.h"

#include <algorithm>
#include <array>

#include "common/CommonUtils.h"
#include "files/providers/CopyIntoPlace.h"
#include "files/providers/FileName.h"
#include "files/providers/FolderConfinement.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DiskSpace.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SavedFiles.h"
#include "platform/foundation/Text.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace tandor {

namespace fs = std::filesystem;
using platform::localized;

namespace {

constexpr const char* kInvalidName = "A name must not be empty, \".\" or \"..\", and must not contain \"/\".";
constexpr const char* kIntoItself = "A folder cannot be moved or copied into itself.";
constexpr const char* kExists = "File at destination already exists.";
constexpr const char* kNameTooLong = "The name is too long.";
constexpr const char* kHiddenName =
    "Names starting with \".\" and the names of the browser's own files (such as names ending in \".plist\") are "
    "not listed. Please choose another name.";
constexpr const char* kMoveFailed = "The file could not be moved: ";

constexpr const char* kNoSpaceForCopy = "There is not enough free space on the device to copy this file.";
constexpr const char* kCopyFailed = "The file could not be copied: ";

// Whether something is at the path; a path that cannot be looked at (its name too long, say) is
// left to the operation itself, which says why it fails.
bool exists(const std::string& path) {
  std::error_code ec;
  auto type = fs::symlink_status(path, ec).type();
  return !ec && type != fs::file_type::not_found;
}

bool isFolder(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

// Whether `inner` is `folder` itself or lies below it.
bool isSameOrInside(const std::string& inner, const std::string& folder) {
  std::error_code ec;
  auto a = fs::weakly_canonical(inner, ec).string();
  auto b = fs::weakly_canonical(folder, ec).string();
  return a == b || a.starts_with(b + "/");
}

void showAlert(const std::string& title, const std::string& message) {
  auto alert =
      std::make_shared<platform::AlertView>(localized(title), localized(message), nullptr, localized("Dismiss"));
  alert->show();
}

// What the alert of a move or rename that failed says.
std::string moveFailure(std::error_code error) {
  if (error == std::errc::file_exists) return kExists;
  if (error == std::errc::filename_too_long) return kNameTooLong;
  return kMoveFailed + error.message();
}

// What the alert of a copy that failed says; nothing for one stopped by the program's quit.
std::optional<std::string> copyFailure(std::error_code error) {
  if (error == std::errc::operation_canceled) return std::nullopt;
  if (platform::isOutOfSpaceError(error.value())) return kNoSpaceForCopy;
  if (error == std::errc::filename_too_long) return kNameTooLong;
  return kCopyFailed + error.message();
}

// A name hidden by its form alone: hidden names and the program's own files.
bool isProgramFileName(const std::string& name) {
  static const std::array<const char*, 4> kOwnFiles = {"admob_app_open", "bookmarkv1", "mraid.js",
                                                       "BoxUsernameInfo.bin"};
  return CommonUtils::isFileHidden(name) ||
         std::any_of(kOwnFiles.begin(), kOwnFiles.end(), [&](const char* own) { return name == own; });
}

}  // namespace

FileListProvider::FileListProvider(std::string path) : FileListProvider(std::move(path), BackgroundCopies::create()) {
  platform::createPrivateFolders(path_);
}

FileListProvider::FileListProvider(std::string path, std::shared_ptr<BackgroundCopies> copies)
    : path_(std::move(path)), copies_(std::move(copies)) {}

std::shared_ptr<FileListProvider> FileListProvider::initWithPath(const std::string& path) {
  std::shared_ptr<FileListProvider> provider(new FileListProvider(path));
  provider->refresh();
  return provider;
}

bool FileListProvider::isHiddenFileName(const std::string& name) {
  if (isProgramFileName(name)) return true;
  // Beside the program's saved files: their writes on the way and the copies set aside
  // ("history.plist.corrupt-DATE"), which hold the person's browsing as the files do. The same
  // form beside a person's file is the person's.
  auto saved = platform::savedFileBeside(name);
  return saved && isProgramFileName(*saved);
}

bool FileListProvider::isListedName(const std::string& name, bool folder) {
  return folder ? !name.starts_with(".") : !isHiddenFileName(name);
}

void FileListProvider::refresh() {
  // Entries in the folder listing's order; links are rows of their own and never followed, and a
  // link that leads out of the documents folder is left out: opening it would leave the folder.
  std::vector<std::pair<std::string, bool>> entries;
  std::error_code ec;
  for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    auto type = it->symlink_status(typeError).type();
    if (type == fs::file_type::symlink && !staysInsideFolder(platform::AppFolders::documents(), it->path())) continue;
    entries.emplace_back(it->path().filename().string(), type == fs::file_type::directory);
  }
  std::vector<std::shared_ptr<FileListItem>> rows;
  auto self = shared_from_this();
  auto addRow = [&](const std::string& name, std::shared_ptr<IListProvider> sub) {
    auto item = std::make_shared<FileListItem>();
    item->setDescription(name);
    item->setParentListProvider(self);
    item->setSubListProvider(std::move(sub));
    rows.push_back(std::move(item));
  };
  if (networkSources_) addRow(localized("Network"), networkSources_);
  for (const auto& [name, folder] : entries) {
    if (!folder || !isListedName(name, true)) continue;
    std::shared_ptr<FileListProvider> sub(new FileListProvider(path_ + "/" + name, copies_));
    sub->refresh();
    addRow(name, std::move(sub));
  }
  for (const auto& [name, folder] : entries) {
    if (!folder && isListedName(name, false)) addRow(name, nullptr);
  }
  fileCache_ = std::move(rows);
}

void FileListProvider::setNetworkSources(std::shared_ptr<IListProvider> sources) {
  networkSources_ = std::move(sources);
  refresh();
}

std::vector<std::shared_ptr<ListItem>> FileListProvider::getItems() { return {fileCache_.begin(), fileCache_.end()}; }

std::shared_ptr<FileListItem> FileListProvider::itemAt(int index) const {
  if (index < 0 || index >= static_cast<int>(fileCache_.size())) return nullptr;
  // The "Network" row is no entry of the folder: file operations leave it alone.
  const auto& item = fileCache_[static_cast<std::size_t>(index)];
  return networkSources_ && item->subListProvider() == networkSources_ ? nullptr : item;
}

void FileListProvider::deleteItemAtIndex(int index) {
  auto item = itemAt(index);
  if (!item) return;
  std::string title = platform::text::trimWhitespaceAndNewlines(item->description());
  if (platform::text::endsWith(path_, "Documents")) {
    for (const char* folder : {"Downloads", "Original", "Export"}) {
      if (title == localized(folder)) {
        showAlert("Delete Error", std::string("You cannot delete the ") + folder + " folder");
        return;
      }
    }
  }
  std::string target = path_ + "/" + item->description();
  std::error_code ec;
  fs::remove_all(target, ec);
  fs::remove(CommonUtils::previewFilename(target), ec);
  refresh();
}

void FileListProvider::createFolder(const std::string& name) {
  if (!isSingleFileName(name)) {
    alert(kInvalidName);
    return;
  }
  // A folder the list would not show is refused: it would vanish at once.
  if (!isListedName(name, true)) {
    alert(kHiddenName);
    return;
  }
  std::error_code ec;
  fs::create_directories(path_ + "/" + name, ec);
  if (ec == std::errc::filename_too_long) alert(kNameTooLong);
  refresh();
}

void FileListProvider::renameItemAtIndex(const std::string& name, int index) {
  auto item = itemAt(index);
  if (!item) return;
  if (!isSingleFileName(name)) {
    alert(kInvalidName);
    return;
  }
  if (!item->isFolder() && !CommonUtils::getFileExtension(name)) {
    alert(
        "Your renamed file does not have an extension. Please rename with valid extension so that the file can be "
        "open");
    return;
  }
  // An entry renamed to a name the list hides would vanish for good.
  if (!isListedName(name, item->isFolder())) {
    alert(kHiddenName);
    return;
  }
  std::string source = path_ + "/" + item->description();
  std::string destination = path_ + "/" + name;
  if (exists(destination)) {
    alert(kExists);
    return;
  }
  if (auto error = fileMoveItem({source, destination})) alert(moveFailure(error));
  refresh();
}

void FileListProvider::moveItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination, int) {
  transferItem(index, destination, Transfer::Move);
}

void FileListProvider::copyItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination, int) {
  transferItem(index, destination, Transfer::Copy);
}

void FileListProvider::transferItem(int index, const std::shared_ptr<IListProvider>& destination, Transfer kind) {
  auto folder = std::dynamic_pointer_cast<FileListProvider>(destination);
  auto item = itemAt(index);
  if (!folder || !item) return;
  std::string source = path_ + "/" + item->description();
  std::string target = folder->path() + "/" + item->description();
  if (exists(target)) {
    alert(kExists);
    return;
  }
  // A folder cannot go into itself or below itself: a copy would never end.
  if (isFolder(source) && isSameOrInside(folder->path(), source)) {
    alert(kIntoItself);
    return;
  }
  if (kind == Transfer::Copy) {
    fileCopyItem({source, target});
  } else if (auto error = fileMoveItem({source, target})) {
    alert(moveFailure(error));
  }
}

std::error_code FileListProvider::fileMoveItem(const FileTransfer& transfer) {
  // A name taken since the check before is kept: the entry then stays where it was.
  auto error = platform::moveWithoutReplacing(transfer.srcPath, transfer.destPath);
  if (error == std::errc::cross_device_link) {
    copyInBackground(transfer, true);
    return {};
  }
  if (error) return error;
  platform::moveWithoutReplacing(CommonUtils::previewFilename(transfer.srcPath),
                                 CommonUtils::previewFilename(transfer.destPath));
  return {};
}

void FileListProvider::fileCopyItem(const FileTransfer& transfer) { copyInBackground(transfer, false); }

void FileListProvider::copyInBackground(const FileTransfer& transfer, bool removeSource) {
  copies_->start({transfer.srcPath, transfer.destPath, removeSource}, [](std::error_code error) {
    if (auto message = error ? copyFailure(error) : std::nullopt) showAlert("Error", *message);
    // The lists on screen show the copy, or the source again after a move that failed.
    platform::NotificationCenter::defaultCenter().post(ListProviderUpdateNotification, nullptr);
  });
}

void FileListProvider::decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) {
  if (item.isFolder() && !cell.isEditing()) {
    bool network = item.description() == localized("Network");
    cell.imageView()->setImage(platform::Image::named(network ? "drive_cloud.png" : "folder.gif"));
    cell.setAccessoryType(platform::TableViewCellAccessoryType::DetailDisclosureButton);
  }
  auto owner = std::dynamic_pointer_cast<LocalFolderProvider>(item.parentListProvider());
  if (!owner) return;
  auto thumbnail =
      platform::Image::withContentsOfFile(CommonUtils::previewFilename(owner->path() + "/" + item.description()));
  if (!thumbnail) return;
  auto accessory =
      std::make_shared<platform::View>(platform::Rect(0, 0, kThumbnailAccessoryWidth, kThumbnailAccessoryHeight));
  auto picture = std::make_shared<platform::ImageView>(platform::Rect(0, 10, 100, 80));
  picture->setImage(thumbnail);
  picture->setContentMode(platform::ViewContentMode::ScaleAspectFill);
  picture->setClipsToBounds(true);
  accessory->addSubview(picture);
  cell.setAccessoryView(accessory);
}

void FileListProvider::alert(const std::string& message) { showAlert("Error", message); }

std::string FileListProvider::stringToHex(const std::string& text) {
  std::string hex;
  for (char16_t unit : platform::text::utf8ToUtf16(text)) hex += platform::text::format("%x", unsigned(unit));
  return hex;
}

}  // namespace tandor

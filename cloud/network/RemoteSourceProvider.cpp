/*
 * Serves the fixed account and Wi-Fi rows, and separately keeps the list of saved servers in an
 * archive file. The two never mix: getItems builds its rows from the account table alone, while
 * delete, rename, move and create work on the saved servers and write the file after each change.
 * An address is opened by walking from an account row down through the lists below it. The file's
 * path is not part of the archive, so it has to be set on a decoded provider before anything is
 * saved.
 */
#include "cloud/network/RemoteSourceProvider.h"

#include <filesystem>

#include "cloud/box/BoxProvider.h"
#include "cloud/dropbox/DropboxProvider.h"
#include "cloud/google/GoogleDocsProvider.h"
#include "cloud/wifi/WifiTransferProvider.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/PercentEncoding.h"
#include "platform/net/Url.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace tandor {

using platform::localized;

namespace {

// The Wi-Fi row's On/Off control: 100 points wide and 30 high, centred in the list's 44-point
// row so that all of it takes touches.
constexpr double kSwitchX = 200, kSwitchY = 7, kSwitchWidth = 100, kSwitchHeight = 30;

// The title and image of each account row, in row order.
struct AccountRow {
  // Doubles as the key that accountRoot and decorateItemCellItem match on, so a changed title must
  // change in accountRoot too.
  const char* title;
  const char* image;
};
constexpr AccountRow kAccountRows[] = {
    {"Dropbox", "drive_dropbox.png"},
    {"Google Docs", "drive_google.png"},
    {RemoteSourceProvider::kBoxRowTitle, "drive_box.png"},
};

// A title without a branch here gives nullptr, and its row then has no list to open.
std::shared_ptr<IListProvider> accountRoot(const std::string& title) {
  if (title == RemoteSourceProvider::kBoxRowTitle) return BoxProvider::init("/");
  if (title == std::string("Google Docs")) return GoogleDocsProvider::init("/");
  if (title == std::string("Dropbox")) return DropboxProvider::init("/");
  return nullptr;
}

}  // namespace

std::shared_ptr<RemoteSourceProvider> RemoteSourceProvider::initWithFileName(const std::string& path) {
  std::shared_ptr<RemoteSourceProvider> provider(new RemoteSourceProvider());
  provider->fileName_ = path;
  return provider;
}

// Leaves the file name empty; createRemoteSource fills it in after decoding.
std::shared_ptr<RemoteSourceProvider> RemoteSourceProvider::initWithCoder(platform::KeyedUnarchiver& coder) {
  std::shared_ptr<RemoteSourceProvider> provider(new RemoteSourceProvider());
  provider->sources_ = coder.decodeObjects<RemoteSource>("sources");
  return provider;
}

std::shared_ptr<RemoteSourceProvider> RemoteSourceProvider::createRemoteSource(const std::string& path) {
  std::error_code ec;
  // The error_code form reports a failed check as false instead of throwing, which leads to the
  // new-list branch below.
  if (std::filesystem::exists(path, ec)) {
    auto provider = platform::KeyedUnarchiver::decodeRootObjectFromFile<RemoteSourceProvider>(path);
    if (!provider) provider = initWithFileName(path);
    // Needed for the decoded provider, whose archive holds only the servers; without it save would
    // have no path to write to.
    provider->fileName_ = path;
    return provider;
  }
  auto provider = initWithFileName(path);
  provider->save();
  return provider;
}

bool RemoteSourceProvider::save() const { return platform::KeyedArchiver::archiveRootObjectToFile(*this, fileName_); }

void RemoteSourceProvider::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeObjects("sources", sources_);
}

std::vector<std::shared_ptr<ListItem>> RemoteSourceProvider::getItems() {
  // The rows are built once and kept, so later calls return the same row objects and the same
  // account lists beneath them.
  if (!remoteCache_) {
    auto self = shared_from_this();
    std::vector<std::shared_ptr<ListItem>> rows;
    auto addRow = [&](const std::string& title, std::shared_ptr<IListProvider> sub) {
      auto row = std::make_shared<RemoteListItem>();
      row->setDescription(title);
      row->setParentListProvider(self);
      row->setSubListProvider(std::move(sub));
      rows.push_back(std::move(row));
    };
    for (const auto& account : kAccountRows) addRow(account.title, accountRoot(account.title));
    // The Wi-Fi row carries a switch instead of a folder, hence no list below it.
    addRow(localized(kWiFiRowTitle), nullptr);
    remoteCache_ = std::move(rows);
  }
  return *remoteCache_;
}

void RemoteSourceProvider::deleteItemAtIndex(int index) {
  if (!isSourceIndex(index)) return;
  // The cached rows can stay as they are, since none of them is made from a saved server.
  sources_.erase(sources_.begin() + index);
  save();
}

void RemoteSourceProvider::renameItemAtIndex(const std::string& name, int index) {
  if (!isSourceIndex(index)) return;
  // Only the title changes; the address in `server` stays, though both start out as the same text.
  sources_[static_cast<std::size_t>(index)]->description = name;
  save();
}

void RemoteSourceProvider::moveItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination,
                                                    int destinationIndex) {
  // Reordering works only within this list, and both positions must be existing servers, which
  // also keeps the insert below in range.
  if (destination.get() != this || index == destinationIndex || !isSourceIndex(index) ||
      !isSourceIndex(destinationIndex)) {
    return;
  }
  auto source = sources_[static_cast<std::size_t>(index)];
  sources_.erase(sources_.begin() + index);
  // The destination is the final position, counted after the removal. With A, B, C, D, moving 1 to
  // 3 leaves A, C, D and inserts at the end, giving A, C, D, B; moving 3 to 1 gives A, D, B, C.
  sources_.insert(sources_.begin() + destinationIndex, std::move(source));
  save();
}

void RemoteSourceProvider::createNewRemoteServerConnection(std::int32_t sourceType, const std::string& serverName,
                                                           const std::string& path, const std::string& userName,
                                                           const std::string& password) {
  auto source = std::make_shared<RemoteSource>();
  source->description = serverName;
  source->sourceType = sourceType;
  source->server = serverName;
  source->path = path;
  source->loginName = userName;
  source->password = password;
  sources_.push_back(std::move(source));
  save();
}

void RemoteSourceProvider::decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) {
  // The row's title was localized when it was built, so it must be compared with the localized
  // text; the account titles below are used as written.
  if (item.description() == localized(kWiFiRowTitle)) {
    auto control = std::make_shared<platform::SegmentedControl>(std::vector<std::string>{"On", "Off"});
    control->setSelectedSegmentIndex(WifiTransferProvider::isServerRunning() ? 0 : 1);
    // The cell holds the control and may outlive this provider, so the handler must not own it.
    std::weak_ptr<RemoteSourceProvider> weak = weak_from_this();
    control->addTarget(platform::ControlEventValueChanged, [weak](platform::Control& sender) {
      if (auto self = weak.lock()) self->selectWiFiServer(static_cast<platform::SegmentedControl&>(sender));
    });
    control->setFrame(platform::Rect(kSwitchX, kSwitchY, kSwitchWidth, kSwitchHeight));
    control->setAutoresizingMask(platform::AutoresizingFlexibleLeftMargin);
    cell.addSubview(control);
    cell.imageView()->setImage(platform::Image::named("drive_wifi.png"));
    return;
  }
  for (const auto& account : kAccountRows) {
    if (item.description() == account.title) cell.imageView()->setImage(platform::Image::named(account.image));
  }
}

void RemoteSourceProvider::selectWiFiServer(platform::SegmentedControl& control) {
  auto server = WifiTransferProvider::initWithPath(platform::AppFolders::documents().string());
  if (control.selectedSegmentIndex() == 0) {
    // A failed start moves the control back to Off, so that it does not show a server that is not
    // running.
    if (!server->startServer()) control.setSelectedSegmentIndex(1);  // it said why in an alert
  } else {
    server->stopServer();
  }
}

void RemoteSourceProvider::selectPorts(platform::SegmentedControl& control) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(kPortValueKey, control.selectedSegmentIndex());
  defaults.synchronize();
}

// The host picks the account row, the path parts before the last are folders to descend through,
// and the last is the file. For host "Google%20Docs" and path "/Reports/May.odt", the row "Google
// Docs" is found, then "Reports" in its list, and "May.odt" is opened from the list of "Reports".
// Titles must match exactly, and the first match wins.
std::shared_ptr<IListProvider> RemoteSourceProvider::openURL(const std::string& address) {
  auto url = platform::Url::parse(address);
  const std::string prefix = std::string(kScheme) + "://";
  // The literal prefix is checked besides the parsed scheme because the host is later cut from the
  // raw text by the prefix's length.
  if (!url || url->scheme() != kScheme || !address.starts_with(prefix)) return nullptr;
  std::vector<std::string> components;
  std::string_view path = url->path();
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    // Empty parts are dropped, so a leading or doubled slash adds nothing, and a part that cannot
    // be decoded is kept as written. Decoding after the split lets an encoded slash stay inside
    // one name.
    if (!part.empty()) components.push_back(platform::percentDecode(part).value_or(std::string(part)));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  if (components.empty()) return nullptr;
  auto findRow = [](IListProvider& list, const std::string& title) -> std::shared_ptr<ListItem> {
    for (const auto& row : list.getItems()) {
      if (row && row->description() == title) return row;
    }
    return nullptr;
  };
  // The host names the account row (compared as written, not lower-cased).
  std::string host = address.substr(prefix.size());
  host = host.substr(0, host.find('/'));
  auto source = findRow(*this, platform::percentDecode(host).value_or(host));
  std::shared_ptr<IListProvider> list = source ? source->subListProvider() : nullptr;
  // Stops before the last part, which names the file. With a single part the loop does not run and
  // the file is looked up in the account's root; a missing folder, or a row without a list, ends
  // the walk with nullptr.
  for (std::size_t i = 0; list && i + 1 < components.size(); ++i) {
    auto folder = findRow(*list, components[i]);
    list = folder ? folder->subListProvider() : nullptr;
  }
  if (!list) return nullptr;
  auto file = findRow(*list, components.back());
  return file && list->openFile(*file) ? list : nullptr;
}

}  // namespace tandor

#pragma once
// The network sources: four fixed rows -- the Dropbox, Google Docs and Box accounts, each a
// folder opening the account's root, and the Wi-Fi transfer switch -- and the saved servers,
// kept as a keyed archive. One provider serves the Network tab and the Documents "Network" row,
// so every change reaches the one file.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud/network/RemoteListItem.h"
#include "cloud/network/RemoteSource.h"
#include "common/IListProvider.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/ui/SegmentedControl.h"

namespace tandor {

class RemoteSourceProvider : public IListProvider,
                             public platform::Archivable,
                             public std::enable_shared_from_this<RemoteSourceProvider> {
 public:
  static constexpr const char* archiveClassName = "RemoteSourceProvider";
  static constexpr const char* kFileName = ".remotesources";
  static constexpr const char* kWiFiRowTitle = "WiFi Transfer";
  static constexpr const char* kBoxRowTitle = "Box";
  static constexpr const char* kPortValueKey = "QuilmPortValue";
  static constexpr const char* kScheme = "qmremote";

  // The provider kept at `path`, or a new empty one saved there at once. An archive that cannot
  // be read starts an empty list (and is replaced by the next save).
  static std::shared_ptr<RemoteSourceProvider> createRemoteSource(const std::string& path);
  static std::shared_ptr<RemoteSourceProvider> initWithFileName(const std::string& path);
  static std::shared_ptr<RemoteSourceProvider> initWithCoder(platform::KeyedUnarchiver& coder);

  bool save() const;
  std::string archiveClass() const override { return archiveClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;

  // The fixed rows are not the saved servers: deleting, reordering or renaming them would act on
  // the saved server at the same position, so the list keeps the default of offering none of it.
  void refresh() override {}
  std::vector<std::shared_ptr<ListItem>> getItems() override;
  // Act on the saved servers; a position outside them changes and saves nothing.
  void deleteItemAtIndex(int index) override;
  void renameItemAtIndex(const std::string& name, int index) override;
  void moveItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination,
                                int destinationIndex) override;
  void createFolder(const std::string&) override {}
  void copyItemAtIndexToAtIndex(int, const std::shared_ptr<IListProvider>&, int) override {}
  void uploadItemAtIndex(const std::string&) override {}
  void logoutRemoteProvider(const std::optional<std::string>&) override {}
  void decorateItemCellItem(platform::TableViewCell& cell, ListItem& item) override;

  void createNewRemoteServerConnection(std::int32_t sourceType, const std::string& serverName, const std::string& path,
                                       const std::string& userName, const std::string& password);
  // The Wi-Fi row's control: segment 0 starts the transfer server, any other stops it.
  void selectWiFiServer(platform::SegmentedControl& control);
  // Stores the control's selected index as the session's port choice.
  static void selectPorts(platform::SegmentedControl& control);
  // The list whose file a "qmremote" address names, when that list opens it; else nullptr.
  std::shared_ptr<IListProvider> openURL(const std::string& address);

  const std::vector<std::shared_ptr<RemoteSource>>& sources() const { return sources_; }
  const std::string& fileName() const { return fileName_; }

 private:
  RemoteSourceProvider() = default;
  bool isSourceIndex(int index) const { return index >= 0 && index < static_cast<int>(sources_.size()); }

  std::vector<std::shared_ptr<RemoteSource>> sources_;
  std::string fileName_;
  std::optional<std::vector<std::shared_ptr<ListItem>>> remoteCache_;
};

}  // namespace tandor

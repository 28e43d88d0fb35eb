#pragma once
// One playlist: its entries (paths relative to Documents), the current position and the
// shuffle and repeat modes, kept in a keyed archive under Documents/.playlists and written
// at every change. It is also the list source of the playlist's own list of entries.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/IListProvider.h"
#include "platform/foundation/KeyedArchive.h"

namespace tandor {

// Posted (object: the playlist) whenever the player moves through a playlist.
inline constexpr const char* kPlaylistPositionMovedNotification = "PlaylistPositionMoved";

class PlaylistProvider : public IListProvider,
                         public platform::Archivable,
                         public std::enable_shared_from_this<PlaylistProvider> {
 public:
  static constexpr const char* archiveClassName = "PlaylistProvider";
  static constexpr const char* kRandomKey = "random";
  static constexpr const char* kRepeatKey = "repeat";
  static constexpr const char* kCurrentPositionKey = "currentpos";
  static constexpr const char* kItemsKey = "items";

  // The playlist stored at `path`, or a new one saved there at once. An archive that cannot be
  // read gives an empty playlist that replaces the file only when it is changed.
  static std::shared_ptr<PlaylistProvider> createPlaylist(const std::string& path);
  static std::shared_ptr<PlaylistProvider> initWithFileName(const std::string& path);
  static std::shared_ptr<PlaylistProvider> initWithCoder(platform::KeyedUnarchiver& coder);
  std::string archiveClass() const override { return archiveClassName; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  void save();

  // The source of the shuffle; the C library's random() unless a test installs another.
  static void setRandomSource(std::function<long()> source);

  const std::string& fileName() const { return fileName_; }
  void setFileName(const std::string& path) { fileName_ = path; }
  const std::vector<std::string>& itemList() const { return itemList_; }

  // Index at most the number of entries; an empty entry is ignored.
  void addItemAtIndex(const std::string& item, int index);
  void setCurrentPosition(int index);
  int currentPosition() const { return currentPosition_; }
  // The absolute path of the current entry; nullopt without one.
  std::optional<std::string> currentItem() const;
  static std::string appendFullPath(const std::string& item);

  bool hasNext() const;
  bool hasPrevious() const;
  // The absolute path of the entry moved to; nullopt when there is nowhere to go.
  std::optional<std::string> moveNext();
  std::optional<std::string> movePrevious();

  bool randomMode() const { return random_; }
  void setRandomMode(bool on);
  bool repeatMode() const { return repeat_; }
  void setRepeatMode(bool on);
  bool isPlaying() const { return isPlaying_; }
  void setIsPlaying(bool playing) { isPlaying_ = playing; }
  void reset();
  void clear();

  bool canEdit() override { return true; }
  bool canDelete() override { return true; }
  bool canReorder() override { return true; }

  void refresh() override {}
  std::vector<std::shared_ptr<ListItem>> getItems() override;
  void deleteItemAtIndex(int index) override;
  void createFolder(const std::string&) override {}
  void renameItemAtIndex(const std::string&, int) override {}
  void moveItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination,
                                int destinationIndex) override;
  void copyItemAtIndexToAtIndex(int, const std::shared_ptr<IListProvider>&, int) override {}
  void uploadItemAtIndex(const std::string&) override {}
  void logoutRemoteProvider(const std::optional<std::string>&) override {}

 private:
  explicit PlaylistProvider(std::string fileName) : fileName_(std::move(fileName)) {}
  // Saves, posts "PlaylistPositionMoved" and answers the current entry's path.
  std::optional<std::string> announceMove();
  int randomPosition() const;

  std::vector<std::string> itemList_;
  int currentPosition_ = -1;
  bool random_ = false;
  bool repeat_ = false;
  bool isPlaying_ = false;
  std::string fileName_;
};

}  // namespace tandor

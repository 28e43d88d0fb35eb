/*
 * Holds an ordered list of entries with a position in it, where -1 stands for no current entry,
 * and answers which entry comes next or before. createPlaylist either decodes an archive through
 * initWithCoder or saves a new empty one. moveNext and movePrevious first ask hasNext or
 * hasPrevious, then pick a position in order or from randomSource, and end in announceMove, which
 * saves and notifies. isPlaying_ is not archived, so a decoded playlist starts as not playing.
 */
#include "files/playlists/PlaylistProvider.h"

#include <cstdlib>
#include <filesystem>

#include "files/playlists/PlaylistItem.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/NotificationCenter.h"

namespace tandor {

namespace {

std::function<long()>& randomSource() {
  static std::function<long()> source = [] { return ::random(); };
  return source;
}

}  // namespace

void PlaylistProvider::setRandomSource(std::function<long()> source) {
  // An empty function brings random() back, since calling an empty std::function would throw.
  randomSource() = source ? std::move(source) : [] { return ::random(); };
}

std::shared_ptr<PlaylistProvider> PlaylistProvider::createPlaylist(const std::string& path) {
  // Anything in the file's place counts, a link too (even one that leads nowhere, or into a
  // folder that cannot be read): it is read, named when unreadable, and never saved over by a new
  // empty playlist.
  std::error_code ec;
  if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) {
    auto playlist = platform::KeyedUnarchiver::decodeRootObjectFromFile<PlaylistProvider>(path);
    if (!playlist) playlist.reset(new PlaylistProvider(path));  // unreadable or set aside: starts empty
    // initWithCoder does not know the path and leaves fileName_ empty, so it must be set before
    // the first save.
    playlist->fileName_ = path;
    return playlist;
  }
  auto playlist = initWithFileName(path);
  playlist->save();
  return playlist;
}

std::shared_ptr<PlaylistProvider> PlaylistProvider::initWithFileName(const std::string& path) {
  return std::shared_ptr<PlaylistProvider>(new PlaylistProvider(path));
}

std::shared_ptr<PlaylistProvider> PlaylistProvider::initWithCoder(platform::KeyedUnarchiver& coder) {
  std::shared_ptr<PlaylistProvider> playlist(new PlaylistProvider(""));
  playlist->random_ = coder.decodeBool(kRandomKey);
  playlist->repeat_ = coder.decodeBool(kRepeatKey);
  const platform::Value& items = coder.decodeValue(kItemsKey);
  if (items.isArray()) {
    for (const auto& item : items.array()) {
      if (item.isString()) playlist->itemList_.push_back(item.string());
    }
  }
  // A stored position outside the entries would point at nothing: the playlist starts afresh.
  auto position = coder.decodeInteger(kCurrentPositionKey);
  int count = static_cast<int>(playlist->itemList_.size());
  // Checked against the entries actually kept, as values that are not strings were dropped above:
  // with 3 entries a stored 2 stays, while 3 or -5 becomes -1.
  playlist->currentPosition_ = position >= 0 && position < count ? static_cast<int>(position) : -1;
  return playlist;
}

void PlaylistProvider::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeValue(kRandomKey, random_);
  coder.encodeValue(kRepeatKey, repeat_);
  coder.encodeValue(kCurrentPositionKey, currentPosition_);
  platform::Array items;
  for (const auto& item : itemList_) items.emplace_back(item);
  coder.encodeValue(kItemsKey, platform::Value(std::move(items)));
}

void PlaylistProvider::save() { platform::KeyedArchiver::archiveRootObjectToFile(*this, fileName_); }

std::vector<std::shared_ptr<ListItem>> PlaylistProvider::getItems() {
  std::vector<std::shared_ptr<ListItem>> rows;
  auto self = shared_from_this();
  for (std::size_t i = 0; i < itemList_.size(); ++i) {
    auto row = std::make_shared<PlaylistItem>();
    row->setParentListProvider(self);
    bool current = isPlaying_ && static_cast<int>(i) == currentPosition_;
    // The mark goes into the row's text only; itemList_ keeps the bare path, which currentItem and
    // the archive use.
    row->setDescription(current ? itemList_[i] + " (Now Playing)" : itemList_[i]);
    rows.push_back(std::move(row));
  }
  return rows;
}

void PlaylistProvider::addItemAtIndex(const std::string& item, int index) {
  if (item.empty() || index < 0 || index > static_cast<int>(itemList_.size())) return;
  itemList_.insert(itemList_.begin() + index, item);
  // An insert at or before the current entry pushes that entry one place on, so the position
  // follows it: at 2, an insert at 1 gives 3. With no current entry, the first of the list becomes
  // current.
  if (currentPosition_ >= index) {
    ++currentPosition_;
    save();
  } else if (currentPosition_ == -1) {
    currentPosition_ = 0;
    save();
  }
}

void PlaylistProvider::deleteItemAtIndex(int index) {
  if (index < 0 || index >= static_cast<int>(itemList_.size())) return;
  itemList_.erase(itemList_.begin() + index);
  // Keeps the position on the same entry when an earlier one goes: at 2, deleting 0 gives 1.
  // Deleting the current entry steps back as well, so moving on in order reaches the entry that
  // followed it; deleting entry 0 while it is current gives -1.
  if (index <= currentPosition_) --currentPosition_;
  save();
}

void PlaylistProvider::moveItemAtIndexToAtIndex(int index, const std::shared_ptr<IListProvider>& destination,
                                                int destinationIndex) {
  int count = static_cast<int>(itemList_.size());
  if (destination.get() != this || index == destinationIndex) return;
  if (index < 0 || index >= count || destinationIndex < 0 || destinationIndex >= count) return;
  std::string item = itemList_[index];
  itemList_.erase(itemList_.begin() + index);
  // The destination counts places after the removal: moving 0 to 2 in A, B, C gives B, C, A.
  itemList_.insert(itemList_.begin() + destinationIndex, item);
  save();
}

void PlaylistProvider::setCurrentPosition(int index) {
  if (index < 0 || index >= static_cast<int>(itemList_.size())) return;
  currentPosition_ = index;
  save();
}

std::optional<std::string> PlaylistProvider::currentItem() const {
  if (currentPosition_ < 0 || currentPosition_ >= static_cast<int>(itemList_.size())) return std::nullopt;
  return appendFullPath(itemList_[currentPosition_]);
}

std::string PlaylistProvider::appendFullPath(const std::string& item) {
  return platform::AppFolders::documents().string() + "/" + item;
}

bool PlaylistProvider::hasNext() const {
  if (itemList_.empty()) return false;
  // From -1 the sum is 0, so a filled list without a current entry still has a next one.
  return random_ || repeat_ || currentPosition_ + 1 < static_cast<int>(itemList_.size());
}

bool PlaylistProvider::hasPrevious() const {
  if (itemList_.empty()) return false;
  return random_ || repeat_ || currentPosition_ > 0;
}

int PlaylistProvider::randomPosition() const {
  // The list must not be empty, or the remainder divides by zero; both callers make sure through
  // hasNext or hasPrevious. The unsigned cast keeps the result in range even for a negative number
  // from the source: 7 with 3 entries gives 1. The current entry may come up again.
  return static_cast<int>(static_cast<unsigned long>(randomSource()()) % itemList_.size());
}

std::optional<std::string> PlaylistProvider::moveNext() {
  if (!hasNext()) return std::nullopt;
  if (random_) {
    currentPosition_ = randomPosition();
  } else if (++currentPosition_ >= static_cast<int>(itemList_.size())) {
    currentPosition_ = 0;
  }
  return announceMove();
}

std::optional<std::string> PlaylistProvider::movePrevious() {
  if (!hasPrevious()) return std::nullopt;
  if (random_) {
    currentPosition_ = randomPosition();
  } else {
    // Both 0 and -1 wrap to the last entry, which hasPrevious lets through only in repeat mode.
    currentPosition_ = currentPosition_ < 1 ? static_cast<int>(itemList_.size()) - 1 : currentPosition_ - 1;
  }
  return announceMove();
}

// The new position is saved before the notification goes out, and the path is looked up after it.
std::optional<std::string> PlaylistProvider::announceMove() {
  save();
  platform::NotificationCenter::defaultCenter().post(kPlaylistPositionMovedNotification, this);
  return currentItem();
}

void PlaylistProvider::setRandomMode(bool on) {
  random_ = on;
  save();
}

void PlaylistProvider::setRepeatMode(bool on) {
  repeat_ = on;
  save();
}

void PlaylistProvider::reset() {
  platform::NotificationCenter::defaultCenter().post(kPlaylistPositionMovedNotification, this);
  currentPosition_ = 0;
}

void PlaylistProvider::clear() {
  itemList_.clear();
  // Back to no current entry, so the next entry added becomes current; the modes are kept.
  currentPosition_ = -1;
  save();
}

}  // namespace tandor

// The file manager's playlists: the "Favorites" playlist made at creation, the "New" and "Add
// to Playlist" actions with the playlist chooser, a tap on a playlist entry, and the player of
// tab 4 with the files it is handed.
#include <algorithm>

#include "cloud/shared/CloudAnnouncements.h"
#include "common/TextPrompt.h"
#include "filemanager/FileManager.h"
#include "files/playlists/PlayListsChooserProvider.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace tandor {

using platform::localized;

namespace {

constexpr const char* kChooserTitle = "Choose playlist to add to";

// Showing and dismissing the phone's chooser both go through here, so both address the key
// window's root controller. With no key window, or a window without a root, the file manager
// itself stands in.
platform::ViewController* rootScreenOr(platform::ViewController* fallback) {
  platform::Window* window = platform::Application::shared().keyWindow();
  auto root = window ? window->rootViewController() : nullptr;
  return root ? root.get() : fallback;
}

}  // namespace

// playLists_ is set only after the folder and the "Favorites" archive have been made.
// newPlaylistResult and chooserRowSelected use playLists_ without a null check, so this has to run
// before either can be reached.
void FileManager::makePlaylistsAtCreation() {
  platform::createPrivateFolders(PlayListsProvider::playlistsFolder());
  PlaylistProvider::createPlaylist(PlayListsProvider::archivePath("Favorites"));
  playLists_ = PlayListsProvider::create();
}

// The handlers hold a weak pointer, so being registered doesn't keep the file manager alive.
// shared_from_this needs an object already owned by a shared_ptr, which rules out calling this
// from the constructor.
void FileManager::observePlaylistNotifications() {
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<FileManager> weak = std::static_pointer_cast<FileManager>(shared_from_this());
  observers_.push_back(center.addObserver(kPlaylistPositionMovedNotification, [weak](const platform::Notification&) {
    auto self = weak.lock();
    if (auto list = self ? self->playlistList() : nullptr) list->refresh();
  }));
  observers_.push_back(center.addObserver(kStartPlayStreamNotification, [weak](const platform::Notification& n) {
    auto self = weak.lock();
    auto token = n.userInfo.find(kStreamTokenKey);
    // The end check comes before token->second is read. A post without a dictionary under the
    // token key, or without a string address in it, is dropped before the tab changes.
    if (!self || token == n.userInfo.end() || !token->second.isDictionary()) return;
    const platform::Value* url = token->second.find(kTokenURLKey);
    if (url && url->isString()) self->startPlayStream(url->string());
  }));
}

void FileManager::startPlayStream(const std::string& url) {
  showTab(kTabPlayer);
  player_->playFile(url);
}

// ---- "New" ----

void FileManager::newPlaylistPrompt() {
  std::weak_ptr<FileManager> weak = std::static_pointer_cast<FileManager>(shared_from_this());
  auto prompt = std::make_shared<TextPrompt>(localized("TextPrompt"), localized("Enter the name of new playlist:"), "",
                                             [weak](const std::optional<std::string>& answer) {
                                               if (auto self = weak.lock()) self->newPlaylistResult(answer);
                                             });
  presentPrompt(prompt);
}

// A missing name adds nothing, yet the popover closes either way. An empty string still counts as
// a name here and is passed on to addPlayList.
void FileManager::newPlaylistResult(const std::optional<std::string>& name) {
  if (name) {
    playLists_->addPlayList(*name);
    if (auto list = playlistList()) list->refresh();
  }
  if (tempPopover_) tempPopover_->dismiss(true);
}

// ---- "Add to Playlist" and the chooser ----

void FileManager::showPlaylistChooser(platform::BarButtonItem* anchorItem, platform::View* anchorView) {
  // The member has to hold the chooser on show: itemSelectedFromController recognises its taps by
  // comparing the sending controller with this pointer.
  playlistChooser_ =
      std::make_shared<ListController>(platform::Device::isPad() ? "ListController" : "ListControlleriPhone",
                                       PlayListsChooserProvider::create(), localized(kChooserTitle));
  playlistChooser_->setDelegate(this);
  if (!platform::Device::isPad()) {
    rootScreenOr(this)->presentViewController(playlistChooser_, true);
    return;
  }
  tempPopover_ = std::make_shared<platform::PopoverController>(playlistChooser_);
  // The two edges are compared in window coordinates, which only makes sense when the anchor and
  // the tab bar are in the same window. Otherwise the popover keeps its own size.
  if (anchorView && anchorView->window() && tabBar_->window() == anchorView->window()) {
    // Below the player's add button, the list takes the room down to the tab bar and no more.
    constexpr double kGap = 16;
    platform::Window* window = anchorView->window();
    const double top = anchorView->convertRectToView(anchorView->bounds(), window).maxY();
    const double bottom = tabBar_->convertRectToView(tabBar_->bounds(), window).minY();
    platform::Size size = tempPopover_->popoverContentSize();
    // With top 500 and bottom 975 the room is 975 - 500 - 16 = 459, so a height of 600 becomes 459
    // and one of 300 stays. With top 960 the room would be -1, and the outer max keeps the height
    // at 16.
    size.height = std::max(kGap, std::min(size.height, bottom - top - kGap));
    tempPopover_->setPopoverContentSize(size);
  }
  if (anchorItem) {
    tempPopover_->presentFromBarButtonItem(*anchorItem, platform::PopoverArrowDirectionAny, true);
  } else if (anchorView) {
    tempPopover_->presentFromRectInView(anchorView->bounds(), anchorView, platform::PopoverArrowDirectionAny, true);
  }
}

void FileManager::addToPlaylist(platform::View& sender) { showPlaylistChooser(nullptr, &sender); }

// Mirrors the two ways showPlaylistChooser presents: the popover on the iPad, a modal screen from
// the root controller elsewhere.
void FileManager::dismissPlaylistChooser() {
  if (platform::Device::isPad()) {
    if (tempPopover_) tempPopover_->dismiss(true);
    return;
  }
  rootScreenOr(this)->dismissViewController(true);
}

void FileManager::chooserRowSelected(const std::shared_ptr<ListItem>& item) {
  if (!std::dynamic_pointer_cast<FileListProvider>(item->parentListProvider())) return;
  // The row carries only its title, so the playlist is looked up by name. When none matches, the
  // chooser stays open and nothing is saved.
  auto playlist = playLists_->playlistNamed(item->description());
  if (!playlist) return;
  // The tab on show decides what is added: on the player's tab the file it is playing, on any
  // other the rows selected in the file list.
  auto* selected = tabBar_->selectedItem();
  if (selected && selected->tag() == kTabPlayer) {
    // The trailing slash keeps a sibling folder from matching: with documents at "/d", the file
    // "/d2/a.mp3" is not taken for a local one.
    const std::string prefix = platform::AppFolders::documents().string() + "/";
    const auto& current = player_->currentFileToPlay();
    if (!current || !current->starts_with(prefix)) {
      showInformation("Playlist Message", "Adding to playlist for remote sources is currently not supported.",
                      "Dismiss");
      return;
    }
    // Entries are stored relative to the documents folder, "/d/Rock/a.mp3" as "Rock/a.mp3", and an
    // index equal to the list's size appends.
    playlist->addItemAtIndex(current->substr(prefix.size()), static_cast<int>(playlist->itemList().size()));
  } else if (auto files = fileList()) {
    addRowsToPlaylist(files->getSelectedItems(), *playlist);
  }
  playlist->save();
  dismissPlaylistChooser();
}

// Walks folders depth first, so a selected folder adds the files of all its levels at the point
// where it stands among the rows. The playlist is changed only in memory; chooserRowSelected saves
// it once after the whole walk.
void FileManager::addRowsToPlaylist(const std::vector<std::shared_ptr<ListItem>>& rows, PlaylistProvider& playlist) {
  const std::string documents = platform::AppFolders::documents().string();
  for (const auto& row : rows) {
    if (row->isFolder()) {
      // The refresh comes before getItems, so the walk reads the folder's refreshed rows.
      row->subListProvider()->refresh();
      addRowsToPlaylist(row->subListProvider()->getItems(), playlist);
      continue;
    }
    auto owner = std::dynamic_pointer_cast<LocalFolderProvider>(row->parentListProvider());
    // Rows whose parent is not a local folder are skipped without a message, while the other
    // selected rows are still added.
    if (!owner) continue;
    std::string path = owner->path() + "/" + row->description();
    // With documents at "/d", size 2, three characters go and "/d/Rock/a.mp3" becomes
    // "Rock/a.mp3". A path outside that folder stays whole.
    if (path.starts_with(documents + "/")) path.erase(0, documents.size() + 1);
    playlist.addItemAtIndex(path, static_cast<int>(playlist.itemList().size()));
  }
}

// ---- A tap on a playlist entry ----

void FileManager::playlistRowSelected(const std::shared_ptr<ListItem>& item, ListController& controller) {
  if (item->isFolder()) return;
  auto playlist = std::dynamic_pointer_cast<PlaylistProvider>(item->parentListProvider());
  if (!playlist) return;
  // The player is handed the playlist without an index, so the tapped position has to be set in
  // the playlist before playPlayList.
  playlist->setCurrentPosition(controller.selectedIndex());
  showTab(kTabPlayer);
  player_->playPlayList(playlist);
}

}  // namespace tandor

/*
 * Keeps a list of rows in step with the archive files of one folder. create reads the folder once
 * and makes a row for each acceptable name; after that add, delete and rename change both the rows
 * and the disk, since refresh does nothing. A row's description doubles as its file name, so
 * archivePath of it must keep leading to the row's archive.
 */
#include "files/playlists/PlayListsProvider.h"

#include <filesystem>

#include "files/providers/FileName.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/SavedFiles.h"
#include "platform/ui/Application.h"

namespace tandor {

namespace fs = std::filesystem;

std::string PlayListsProvider::playlistsFolder() { return platform::AppFolders::documents().string() + "/.playlists"; }

std::string PlayListsProvider::archivePath(const std::string& name) { return playlistsFolder() + "/" + name; }

bool PlayListsProvider::isPlaylistName(const std::string& name) {
  return isSingleFileName(name) && !name.starts_with(".") && !platform::isBesideSavedFile(name);
}

std::shared_ptr<PlayListsProvider> PlayListsProvider::create() {
  platform::Application::shared().setIdleTimerDisabled(true);
  // Rows take shared_from_this as their parent, so a shared_ptr must own the provider before the
  // first appendRow.
  std::shared_ptr<PlayListsProvider> provider(new PlayListsProvider());
  std::error_code ec;
  for (fs::directory_iterator it(playlistsFolder(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!isPlaylistName(name)) continue;
    provider->appendRow(name, PlaylistProvider::createPlaylist(it->path().string()));
  }
  return provider;
}

void PlayListsProvider::appendRow(const std::string& name, std::shared_ptr<PlaylistProvider> playlist) {
  auto row = std::make_shared<ListItem>();
  row->setDescription(name);
  row->setParentListProvider(shared_from_this());
  row->setSubListProvider(std::move(playlist));
  playlists_.push_back(std::move(row));
}

std::shared_ptr<PlaylistProvider> PlayListsProvider::playlistNamed(const std::string& name) const {
  for (auto it = playlists_.rbegin(); it != playlists_.rend(); ++it) {
    if ((*it)->description() == name) return std::dynamic_pointer_cast<PlaylistProvider>((*it)->subListProvider());
  }
  return nullptr;
}

void PlayListsProvider::addPlayList(const std::string& name) {
  if (!isPlaylistName(name) || playlistNamed(name)) return;
  appendRow(name, PlaylistProvider::createPlaylist(archivePath(name)));
}

void PlayListsProvider::deleteItemAtIndex(int index) {
  if (index < 0 || index >= static_cast<int>(playlists_.size())) return;
  // Copied before the erase, because the row holding the text may be destroyed with it.
  std::string name = playlists_[index]->description();
  playlists_.erase(playlists_.begin() + index);
  std::error_code ec;
  fs::remove(archivePath(name), ec);
}

void PlayListsProvider::renameItemAtIndex(const std::string& name, int index) {
  if (index < 0 || index >= static_cast<int>(playlists_.size()) || !isPlaylistName(name)) return;
  auto& row = playlists_[index];
  std::string to = archivePath(name);
  std::error_code ec;
  // A link that leads nowhere and a path that cannot be examined both differ from not_found, so
  // they refuse the rename too; fs::rename would silently replace an existing file.
  if (fs::symlink_status(to, ec).type() != fs::file_type::not_found || playlistNamed(name)) return;
  fs::rename(archivePath(row->description()), to, ec);
  if (ec) return;
  row->setDescription(name);
  // The playlist saves to the path it stores, so without this its next save would write under the
  // old name again.
  if (auto playlist = std::dynamic_pointer_cast<PlaylistProvider>(row->subListProvider())) playlist->setFileName(to);
}

}  // namespace tandor

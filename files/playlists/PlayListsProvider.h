#pragma once
// The Playlists tab's list: one folder row per playlist archive in Documents/.playlists, each
// opening the playlist's entries.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/IListProvider.h"
#include "files/playlists/PlaylistProvider.h"

namespace tandor {

class PlayListsProvider : public IListProvider, public std::enable_shared_from_this<PlayListsProvider> {
 public:
  // Documents/.playlists
  static std::string playlistsFolder();
  // The archive path of the playlist called `name`.
  static std::string archivePath(const std::string& name);

  // Turns the idle timer off (playback keeps the screen awake) and lists the playlists folder.
  static std::shared_ptr<PlayListsProvider> create();

  // A playlist name is one entry of the playlists folder that listings show: not empty, not
  // "." or "..", without "/", not beginning with ".", and not the name of what is kept beside a
  // playlist (a damaged one set aside, a write on its way), which is never read as one.
  static bool isPlaylistName(const std::string& name);

  // Makes (and saves) the playlist when new and appends its row; a name that is not a playlist
  // name, or one that already has a row, adds nothing.
  void addPlayList(const std::string& name);
  // The playlist of the row titled `name`; the last such row, or nullptr.
  std::shared_ptr<PlaylistProvider> playlistNamed(const std::string& name) const;

  bool canEdit() override { return true; }
  bool canDelete() override { return true; }
  bool canRename() override { return true; }

  void refresh() override {}
  std::vector<std::shared_ptr<ListItem>> getItems() override { return playlists_; }
  void deleteItemAtIndex(int index) override;
  void createFolder(const std::string&) override {}
  // The archive moves to the new name first; the row takes the name only when it moved, and a
  // name that another playlist holds is refused.
  void renameItemAtIndex(const std::string& name, int index) override;
  void moveItemAtIndexToAtIndex(int, const std::shared_ptr<IListProvider>&, int) override {}
  void copyItemAtIndexToAtIndex(int, const std::shared_ptr<IListProvider>&, int) override {}
  void uploadItemAtIndex(const std::string&) override {}
  void logoutRemoteProvider(const std::optional<std::string>&) override {}

 private:
  PlayListsProvider() = default;
  void appendRow(const std::string& name, std::shared_ptr<PlaylistProvider> playlist);

  std::vector<std::shared_ptr<ListItem>> playlists_;
};

}  // namespace tandor

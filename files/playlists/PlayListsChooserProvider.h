#pragma once
// The list on which the user picks the playlist that files are added to: the playlists folder
// as a folder list, with the chooser's own capabilities.
#include <memory>

#include "files/providers/FileListProvider.h"

namespace tandor {

class PlayListsChooserProvider : public FileListProvider {
 public:
  static std::shared_ptr<PlayListsChooserProvider> create();

  bool canEdit() override { return false; }
  bool canDelete() override { return true; }
  bool canMove() override { return false; }
  bool canCopy() override { return true; }
  bool canRename() override { return false; }
  bool canCreateFolders() override { return false; }
  bool canCancel() override;

 private:
  using FileListProvider::FileListProvider;
};

}  // namespace tandor

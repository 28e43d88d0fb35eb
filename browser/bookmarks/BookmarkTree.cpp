/*
 * Works on the flat list by comparing folder path strings. Renaming or removing a folder scans the
 * whole list and finds what lies below it by path prefix, while a row is found by counting the
 * entries with exactly the folder's path.
 */
#include "browser/bookmarks/BookmarkTree.h"

#include <algorithm>

namespace tandor {

bool isPathInsideFolder(const std::string& path, const std::string& folder) {
  if (path == folder) return true;
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

int flatIndexOfRow(const BookmarkEntries& entries, const std::string& folder, int row) {
  if (row < 0) return -1;
  int count = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // With entries in folders A, B, A, B, row 1 of B is flat index 3.
    if (entries[i]->folderpath() != folder) continue;
    if (count == row) return static_cast<int>(i);
    ++count;
  }
  return -1;
}

bool folderHoldsFolderNamed(const BookmarkEntries& entries, const std::string& folder, const std::string& title,
                            int except) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = *entries[i];
    if (static_cast<int>(i) != except && entry.folder() && entry.folderpath() == folder && entry.title() == title) {
      return true;
    }
  }
  return false;
}

void renameFolder(BookmarkEntries& entries, std::size_t index, const std::string& title) {
  auto& folder = *entries[index];
  // Taken before the title changes, since the entries below still carry this path.
  const std::string oldPath = folder.ownPath();
  folder.setTitle(title);
  const std::string newPath = folder.ownPath();
  for (auto& entry : entries) {
    if (isPathInsideFolder(entry->folderpath(), oldPath)) {
      // When "//News" becomes "//Press", the folder path "//News/Tech" turns into "//Press" plus
      // "/Tech".
      entry->setFolderpath(newPath + entry->folderpath().substr(oldPath.size()));
    }
  }
}

void removeFolder(BookmarkEntries& entries, std::size_t index) {
  // A copy of the pointer, not a reference into the list: erasing shifts the elements while the
  // predicate still compares with it.
  auto folder = entries[index];
  const std::string path = folder->ownPath();
  std::erase_if(entries,
                [&](const auto& entry) { return entry == folder || isPathInsideFolder(entry->folderpath(), path); });
}

int applyPendingMoves(BookmarkEntries& entries) {
  int moved = 0;
  for (auto& entry : entries) {
    if (!entry->movedfolderpath()) continue;
    entry->setFolderpath(*entry->movedfolderpath());
    entry->setMovedfolderpath(std::nullopt);
    ++moved;
  }
  return moved;
}

}  // namespace tandor

#pragma once
// The rules of the bookmark tree, kept as one flat list of entries that each name the path of
// their folder: which entries a folder holds, which row is which entry, and how renaming,
// deleting and pending moves change the list.
#include <memory>
#include <string>
#include <vector>

#include "browser/bookmarks/BookmarkData.h"

namespace tandor {

using BookmarkEntries = std::vector<std::shared_ptr<BookmarkData>>;

inline constexpr const char* kBookmarkRootPath = "/";

// Whether `path` is the folder `folder` itself or lies anywhere below it. A sibling whose name
// merely begins with the same characters ("//NewsPaper" beside "//News") is not inside.
bool isPathInsideFolder(const std::string& path, const std::string& folder);

// The flat index of the `row`-th entry (from 0) whose folder path is `folder`; -1 when there is
// none.
int flatIndexOfRow(const BookmarkEntries& entries, const std::string& folder, int row);

// Whether the folder `folder` directly holds a folder named `title`, other than the entry at
// `except`.
bool folderHoldsFolderNamed(const BookmarkEntries& entries, const std::string& folder, const std::string& title,
                            int except = -1);

// Renames the folder entry at `index` to `title`; every entry at any depth below it follows.
void renameFolder(BookmarkEntries& entries, std::size_t index, const std::string& title);

// Removes the folder entry at `index` and every entry at any depth below it.
void removeFolder(BookmarkEntries& entries, std::size_t index);

// Moves every entry with a pending move into its new folder; answers how many moved.
int applyPendingMoves(BookmarkEntries& entries);

}  // namespace tandor

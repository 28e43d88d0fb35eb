#pragma once
// The bookmark tree's file: "bookmarkv1" in the documents folder, a keyed archive whose root key
// "newbookmarks" holds the flat list. Reading it also seeds the default bookmarks into an empty
// store once per installation ("defaultbookmarks"), and imports the older list
// "bookmark.plist" once ("importoldbookmarkv4").
#include <filesystem>

#include "browser/bookmarks/BookmarkTree.h"

namespace tandor {

inline constexpr const char* kBookmarkStoreFile = "bookmarkv1";
inline constexpr const char* kBookmarkStoreKey = "newbookmarks";
inline constexpr const char* kDefaultBookmarksKey = "defaultbookmarks";
inline constexpr const char* kImportOldBookmarkKey = "importoldbookmarkv4";

class BookmarkStore {
 public:
  // The stored list (empty when the file is missing or unreadable), seeded with the defaults the
  // first time it is empty.
  static BookmarkEntries loadBookmarks();
  // Appends the older list's entries at the top level, once; answers the list as stored then.
  static BookmarkEntries importOldBookmark(BookmarkEntries entries);
  // Writes the list atomically; false when it could not be written.
  static bool archiveBookmark(const BookmarkEntries& entries);
  // The default bookmarks for this device's idiom.
  static BookmarkEntries defaultBookmarks();
};

}  // namespace tandor

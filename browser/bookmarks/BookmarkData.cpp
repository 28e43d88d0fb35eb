/*
 * Writes a bookmark entry to a keyed archive and reads it back.
 */
#include "browser/bookmarks/BookmarkData.h"

namespace tandor {
namespace {
// These keys are part of the saved format: with one renamed, values already stored under it would
// read as absent.
constexpr const char* kUrlKey = "BMURL";
constexpr const char* kTitleKey = "BMTITLE";
constexpr const char* kPathKey = "BMPATH";
constexpr const char* kMovePathKey = "BMMOVEPATH";
constexpr const char* kFolderKey = "BMFOLDER";
}  // namespace

std::shared_ptr<BookmarkData> BookmarkData::initWithCoder(platform::KeyedUnarchiver& coder) {
  // A missing title or path becomes empty, but a missing address stays absent.
  auto entry = std::make_shared<BookmarkData>(coder.decodeString(kUrlKey), coder.decodeString(kTitleKey).value_or(""),
                                              coder.decodeBool(kFolderKey), coder.decodeString(kPathKey).value_or(""));
  entry->setMovedfolderpath(coder.decodeString(kMovePathKey));
  return entry;
}

void BookmarkData::encodeWithCoder(platform::KeyedArchiver& coder) const {
  // Written only when set, so that absent does not come back as an empty address.
  if (url_) coder.encodeValue(kUrlKey, *url_);
  coder.encodeValue(kTitleKey, title_);
  coder.encodeValue(kPathKey, folderpath_);
  if (movedfolderpath_) coder.encodeValue(kMovePathKey, *movedfolderpath_);
  coder.encodeValue(kFolderKey, folder_);
}

}  // namespace tandor

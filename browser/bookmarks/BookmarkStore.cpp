/*
 * Reads and writes the flat bookmark list as one keyed archive, and fills it from two one-time
 * sources: the built-in defaults and an older list. Loading decodes the archive and seeds the
 * defaults when it comes out empty; importing appends the older entries, writes the result and
 * then loads it again, so its answer is what the file holds. A flag for each source in the user
 * defaults marks it as done.
 */
#include "browser/bookmarks/BookmarkStore.h"

#include "browser/tabs/WebLocationObject.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"

namespace tandor {
namespace {

constexpr const char* kOldBookmarkFile = "bookmark.plist";
constexpr const char* kOldBookmarkKey = "bookmarks";
constexpr const char* kYes = "yes";

// A missing file, an archive that yields no root and an absent key all come back as nullopt. The
// value is copied out because it lies inside the root, which ends with this function.
std::optional<platform::Value> storedRoot(const std::string& file, const char* key) {
  auto root = platform::KeyedUnarchiver::unarchiveRootObjectFromFile(platform::AppFolders::dataFilePath(file));
  const platform::Value* value = root ? root->find(key) : nullptr;
  if (!value) return std::nullopt;
  return *value;
}

void markDone(const char* key) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(key, kYes);
  defaults.synchronize();
}

}  // namespace

BookmarkEntries BookmarkStore::defaultBookmarks() {
  const auto& table = platform::Bundle::resourceTable("Bookmarks");
  auto text = [&](const char* key) {
    auto it = table.find(key);
    // A key absent from the table gives an empty text; the bookmark is still made.
    return it == table.end() ? std::string() : it->second.string();
  };
  bool pad = platform::Device::isPad();
  auto bookmark = [](std::string url, std::string title) {
    return std::make_shared<BookmarkData>(std::move(url), std::move(title), false, kBookmarkRootPath);
  };
  return {bookmark(text(pad ? "TipsPadURL" : "TipsPhoneURL"), pad ? platform::localized("Vantor Tips") : "Vantor Tips"),
          bookmark(platform::localized(text("TutorialURL")), platform::localized("Vantor Browser Tutorial")),
          bookmark(text(pad ? "SearchPadURL" : "SearchPhoneURL"), platform::localized("Search")),
          bookmark(text("ShopURL"), text("ShopTitle"))};
}

BookmarkEntries BookmarkStore::loadBookmarks() {
  BookmarkEntries entries;
  if (auto stored = storedRoot(kBookmarkStoreFile, kBookmarkStoreKey)) {
    entries = platform::KeyedUnarchiver::decodeArray<BookmarkData>(*stored);
  }
  auto& defaults = platform::UserDefaults::standard();
  // A stored list that isn't empty is returned without setting the flag, so the defaults can still
  // arrive at a later load that finds nothing. Once the flag is set, a list the user has emptied
  // stays empty.
  if (defaults.objectForKey(kDefaultBookmarksKey) || !entries.empty()) return entries;
  markDone(kDefaultBookmarksKey);
  for (auto& entry : defaultBookmarks()) entries.push_back(std::move(entry));
  archiveBookmark(entries);
  return entries;
}

BookmarkEntries BookmarkStore::importOldBookmark(BookmarkEntries entries) {
  std::error_code ec;
  if (!std::filesystem::exists(platform::AppFolders::dataFilePath(kOldBookmarkFile), ec) ||
      platform::UserDefaults::standard().objectForKey(kImportOldBookmarkKey)) {
    return entries;
  }
  if (auto stored = storedRoot(kOldBookmarkFile, kOldBookmarkKey)) {
    for (const auto& old : platform::KeyedUnarchiver::decodeArray<WebLocationObject>(*stored)) {
      entries.push_back(std::make_shared<BookmarkData>(old->weburl(), old->webtitle(), false, kBookmarkRootPath));
    }
  }
  archiveBookmark(entries);
  // Reading back also runs the seeding check: if both lists were empty and the defaults were never
  // given, they are added here.
  entries = loadBookmarks();
  markDone(kImportOldBookmarkKey);
  return entries;
}

bool BookmarkStore::archiveBookmark(const BookmarkEntries& entries) {
  platform::Array encoded;
  encoded.reserve(entries.size());
  for (const auto& entry : entries) encoded.push_back(platform::KeyedArchiver::archive(*entry));
  platform::Dictionary root{{kBookmarkStoreKey, platform::Value(std::move(encoded))}};
  return platform::KeyedArchiver::archiveRootObjectToFile(platform::Value(std::move(root)),
                                                          platform::AppFolders::dataFilePath(kBookmarkStoreFile));
}

}  // namespace tandor

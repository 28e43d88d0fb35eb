#include "browser/model/BrowserModel.h"

#include "browser/tabs/SavedLocations.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/SavedFiles.h"

namespace tandor {

namespace {

// A saved list read only in part keeps a copy aside before it is saved again with what was read.
void keepCopyIfPartlyRead(const std::string& file, std::size_t partsNotAsSaved) {
  if (partsNotAsSaved == 0) return;
  platform::keepCopyOfPartlyRead(platform::AppFolders::dataFilePath(file),
                                 std::to_string(partsNotAsSaved) + (partsNotAsSaved == 1 ? " part" : " parts"));
}

std::optional<platform::Value> archiveRoot(const std::string& file, const char* key) {
  auto root = platform::KeyedUnarchiver::unarchiveRootObjectFromFile(platform::AppFolders::dataFilePath(file));
  if (!root) return std::nullopt;
  if (!root->isDictionary()) {
    keepCopyIfPartlyRead(file, 1);
    return std::nullopt;
  }
  const platform::Value* value = root->find(key);
  if (!value) return std::nullopt;
  return *value;
}

platform::Value archiveRootOf(const char* key, platform::Value value) {
  return platform::Value(platform::Dictionary{{key, std::move(value)}});
}

}  // namespace

bool BrowserModel::restoreTabs() {
  return !tabs_.empty() || tabs_.load(platform::AppFolders::dataFilePath(kWebViewsFile));
}

bool BrowserModel::restoreBookmarks() {
  auto stored = archiveRoot(kBookmarkFile, kBookmarksKey);
  if (!stored) {
    bookmarks_.clear();
    return false;
  }
  LocationsRead read = readLocations(*stored, LocationList::Array);
  bookmarks_ = std::move(read.entries);
  keepCopyIfPartlyRead(kBookmarkFile, read.partsNotAsSaved);
  return true;
}

void BrowserModel::restoreHistory() {
  history_.clear();
  historyReader_.read(platform::AppFolders::dataFilePath(kHistoryFile), kHistoryKey,
                      [this](SavedHistory saved) { historyRead(std::move(saved)); });
}

void BrowserModel::historyRead(SavedHistory saved) {
  bool visitedMeanwhile = !history_.empty();
  for (auto& [url, visited] : history_) {
    auto& kept = saved.history[url];
    if (kept) {
      kept->setFrequency(kept->frequency() + visited->frequency() + 1);  // a new entry counts its first visit as 0
    } else {
      kept = visited;
    }
  }
  history_ = std::move(saved.history);
  keepCopyIfPartlyRead(kHistoryFile, saved.partsNotAsSaved);
  // A history saved longer than the store keeps (by an earlier version) is cut as it grows.
  bool trimmed = trimHistory(history_);
  if (trimmed || visitedMeanwhile || saved.partsNotAsSaved > 0) archiveHistory();
}

void BrowserModel::recordVisit(const BrowserObject& tab, const std::string& searchURL) {
  if (privateBrowsing_) return;
  const auto visited = tab.weburl();
  if (auto entry = history_.find(visited); entry != history_.end() && entry->second) {
    entry->second->setFrequency(entry->second->frequency() + 1);
  } else if (!visited.empty() && (searchURL.empty() || visited.find(searchURL) == std::string::npos)) {
    history_[visited] = std::make_shared<WebLocationObject>(visited, tab.webtitle(), 0);
    // The store keeps its bound however the person goes from page to page, not only when typing.
    trimHistory(history_);
    archiveHistory();
    archiveWebViews();
  }
}

void BrowserModel::clearHistory() {
  historyReader_.release();
  history_.clear();
  archiveHistory();
}

void BrowserModel::archiveWebViews() {
  // The tabs file keeps the tabs as they were when private browsing began.
  if (!privateBrowsing_) tabs_.save(platform::AppFolders::dataFilePath(kWebViewsFile));
}

void BrowserModel::archiveHistory() {
  // A history still being read is saved once it is in, with the visits made meanwhile; one
  // whose read was stopped stays in its file as it is.
  if (historyReader_.holdsFile()) return;
  platform::Dictionary history;
  for (const auto& [url, entry] : history_) history[url] = platform::KeyedArchiver::archive(*entry);
  historySaver_.save(platform::AppFolders::dataFilePath(kHistoryFile),
                     [root = archiveRootOf(kHistoryKey, std::move(history))] {
                       return platform::KeyedArchiver::archivedDataWithRootObject(root);
                     });
}

void BrowserModel::archiveBookmark() {
  platform::Array bookmarks;
  for (const auto& entry : bookmarks_) bookmarks.push_back(platform::KeyedArchiver::archive(*entry));
  platform::KeyedArchiver::archiveRootObjectToFile(archiveRootOf(kBookmarksKey, std::move(bookmarks)),
                                                   platform::AppFolders::dataFilePath(kBookmarkFile));
}

}  // namespace tandor

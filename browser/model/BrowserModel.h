#pragma once
// The browser's state apart from any view: the tabs, the history store, the older flat bookmark
// list and the home page, each list with its file in the documents folder. It restores them at
// set-up (a long history behind the main thread), counts the visits to the tabs' pages, and
// saves each list when asked; under private browsing the visits and the tabs stay off the disk.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browser/model/HistoryStore.h"
#include "browser/model/SavedHistoryReader.h"
#include "browser/tabs/TabsModel.h"
#include "browser/tabs/WebLocationObject.h"
#include "platform/foundation/SaveBehind.h"

namespace tandor {

// Files in the documents folder and their root keys (the tabs file's are the tabs model's).
inline constexpr const char* kBookmarkFile = "bookmark.plist";
inline constexpr const char* kBookmarksKey = "bookmarks";
inline constexpr const char* kHistoryFile = "history.plist";
inline constexpr const char* kHistoryKey = "history";

class BrowserModel {
 public:
  using Bookmarks = std::vector<std::shared_ptr<WebLocationObject>>;

  BrowserModel() = default;
  BrowserModel(const BrowserModel&) = delete;
  BrowserModel& operator=(const BrowserModel&) = delete;

  TabsModel& tabs() { return tabs_; }
  const TabsModel& tabs() const { return tabs_; }
  HistoryStore& history() { return history_; }
  const HistoryStore& history() const { return history_; }
  Bookmarks& bookmarks() { return bookmarks_; }
  const Bookmarks& bookmarks() const { return bookmarks_; }
  const std::string& homepageURL() const { return homepageURL_; }
  void setHomepageURL(const std::string& url) { homepageURL_ = url; }
  // The settings' private browsing: its pages leave no trace in the history or the tabs file.
  bool isPrivateBrowsing() const { return privateBrowsing_; }
  void setPrivateBrowsing(bool on) { privateBrowsing_ = on; }

  // Reads the tabs file when the model holds no tab yet; answers whether it holds tabs now.
  bool restoreTabs();
  // Reads the bookmark list; answers false when there is no bookmark file (a first use).
  bool restoreBookmarks();
  // Empties the history and reads the saved one: at once when it is small, else behind the main
  // thread, the visits made meanwhile counting on top of it.
  void restoreHistory();

  // Counts a visit to the tab's page, adding the page when it is new; addresses of the search
  // (those holding `searchURL`) are not added.
  void recordVisit(const BrowserObject& tab, const std::string& searchURL);
  // Empties the history, a long one still being read included, and saves it so.
  void clearHistory();

  void archiveWebViews();
  void archiveHistory();
  void archiveBookmark();
  // Writes the history that waits to be saved now (at the end of the program, and for tests).
  bool finishSavingHistory() { return historySaver_.flush(); }
  // A long history not read yet stays in its file as it is.
  void stopReadingHistory() { historyReader_.stop(); }

 private:
  void historyRead(SavedHistory saved);

  TabsModel tabs_;
  HistoryStore history_;
  Bookmarks bookmarks_;
  std::string homepageURL_;
  bool privateBrowsing_ = false;
  // The history is written behind the main thread: a page never waits for its save.
  platform::SaveBehind historySaver_;
  // A long saved history is read behind the main thread; it is not saved over meanwhile.
  SavedHistoryReader historyReader_;
};

}  // namespace tandor

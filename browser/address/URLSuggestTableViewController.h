#pragma once
// The suggestion rows under the address bar: the browser screen puts the history's matches in
// first, then the web-suggestion feed's answers for the same text are appended. Each query is
// numbered; a reply to an older query than the newest is cancelled. Picking a row posts
// "historySelected" with its title, address and row.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/tabs/WebLocationObject.h"
#include "platform/net/HttpClient.h"

namespace tandor {

inline constexpr const char* kSuggestionQueryPath = "/complete/search?output=toolbar&q=";

class URLSuggestTableViewController {
 public:
  URLSuggestTableViewController() = default;
  ~URLSuggestTableViewController();
  URLSuggestTableViewController(const URLSuggestTableViewController&) = delete;
  URLSuggestTableViewController& operator=(const URLSuggestTableViewController&) = delete;

  // Starts the feed query for `text` at the suggestion server ("http://host[:port]").
  void getKeywordsSuggestion(const std::string& text);
  // Posts "historySelected" for the row.
  void tableViewDidSelectRowAtIndexPath(int row);

  std::vector<std::shared_ptr<WebLocationObject>>& suggestCells() { return suggestCells_; }
  const std::string& searchURL() const { return searchURL_; }
  void setSearchURL(const std::string& prefix) { searchURL_ = prefix; }
  void setSuggestionServer(const std::string& server) { suggestionServer_ = server; }
  int queryCounter() const { return queryCounter_; }
  int historyselected() const { return historyselected_; }
  std::size_t pendingQueries() const { return receivedData_.size(); }

 private:
  // The feed's reply to query `tag`, once complete.
  void parseXML(const std::string& reply);
  void releaseConnection(int tag);

  std::vector<std::shared_ptr<WebLocationObject>> suggestCells_;
  std::string searchURL_;
  std::string suggestionServer_;
  int queryCounter_ = 0;
  int historyselected_ = -1;
  // Each running query by its number, with the bytes received so far.
  struct Query {
    std::shared_ptr<platform::HttpTask> task;
    std::string received;
  };
  std::map<int, Query> receivedData_;
};

}  // namespace tandor

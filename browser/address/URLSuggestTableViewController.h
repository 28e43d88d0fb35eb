#pragma once
// The suggestion rows under the address bar: the browser screen puts the history's matches in
// first, then the web-suggestion feed's answers for the same text are appended. Each query is
// numbered; a reply to an older query than the newest is cancelled. The rows are shown in a
// table (title, address below it); on the tablet the table sits in a popover under the address
// bar. Picking a row posts "historySelected" with its title, address and row.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/tabs/WebLocationObject.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace tandor {

inline constexpr const char* kSuggestionQueryPath = "/complete/search?output=toolbar&q=";
// Where the tablet's popover points when the feed's rows arrive.
inline const platform::Rect kSuggestionPopoverAnchor{310, 18, 20, 20};

class URLSuggestTableViewController : public platform::ViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate {
 public:
  URLSuggestTableViewController() = default;
  ~URLSuggestTableViewController() override;
  URLSuggestTableViewController(const URLSuggestTableViewController&) = delete;
  URLSuggestTableViewController& operator=(const URLSuggestTableViewController&) = delete;

  // Starts the feed query for `text` at the suggestion server ("http://host[:port]").
  void getKeywordsSuggestion(const std::string& text);
  // Posts "historySelected" for the row.
  void tableViewDidSelectRowAtIndexPath(int row);

  // The table of the rows (made with the view).
  platform::TableView* tblView() const { return table_.get(); }
  // Shows the rows as they are now, when the view exists.
  void reloadTable();
  // The tablet's popover that holds this list (not owned), the browser screen's view it points
  // into, and the address field whose editing it follows.
  void setSuggestURLPopoverController(std::weak_ptr<platform::PopoverController> popover) {
    popover_ = std::move(popover);
  }
  void setBrowserView(platform::View* view) { browserView_ = view; }
  void setUrltextfield(platform::TextField* field) { urltextfield_ = field; }

  int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView&,
                                                                          platform::IndexPath indexPath) override;
  bool tableViewCanEditRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return false; }
  void tableViewDidSelectRowAtIndexPath(platform::TableView&, platform::IndexPath indexPath) override;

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

  void loadView() override;
  // After the feed's rows arrived: the tablet's popover shows them while the address is still
  // being edited, and goes away when there are none.
  void showFeedRows();
  // A row whose address is a search shows no address of its own.
  bool isSearchRow(const WebLocationObject& row) const;

  std::vector<std::shared_ptr<WebLocationObject>> suggestCells_;
  std::shared_ptr<platform::TableView> table_;
  std::weak_ptr<platform::PopoverController> popover_;
  platform::View* browserView_ = nullptr;
  platform::TextField* urltextfield_ = nullptr;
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

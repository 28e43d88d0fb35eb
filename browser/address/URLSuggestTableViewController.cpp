/*
 * Fetches web suggestions, turns them into rows and reports the row that is picked.
 * getKeywordsSuggestion keeps each query's bytes in receivedData_ under its number; a finished
 * reply goes to parseXML, which appends to suggestCells_ and has showFeedRows redraw the table.
 * The caller reaches suggestCells_ by reference and can put rows in or clear them, since the code
 * here only appends. A pick hides the list and then posts the row's values.
 */
#include "browser/address/URLSuggestTableViewController.h"

#include "browser/address/AddressRules.h"
#include "browser/address/SuggestionReply.h"
#include "common/CommonUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/net/PercentEncoding.h"
#include "platform/ui/Device.h"

namespace tandor {

URLSuggestTableViewController::~URLSuggestTableViewController() {
  // The callbacks hold a plain `this`, so running queries are stopped before the object goes away.
  for (auto& [tag, query] : receivedData_) query.task->cancel();
}

void URLSuggestTableViewController::getKeywordsSuggestion(const std::string& text) {
  const int tag = ++queryCounter_;
  platform::HttpRequest request;
  // The text is escaped as one component: "a&b" is sent as q=a%26b and does not start a second
  // parameter.
  request.url = suggestionServer_ + kSuggestionQueryPath + platform::percentEncodeQueryComponent(text);
  request.deadlineSeconds = platform::httpDeadline::kListingOrFeed;
  platform::HttpCallbacks callbacks;
  // A newer query cancels this one at its next report.
  auto superseded = [this, tag] {
    if (tag >= queryCounter_) return false;
    releaseConnection(tag);
    return true;
  };
  callbacks.onResponse = [this, tag, superseded](const platform::HttpResponse&) {
    // A further response starts the body afresh, so bytes of an earlier one are not mixed in.
    if (!superseded()) receivedData_[tag].received.clear();
  };
  callbacks.onData = [this, tag, superseded](std::string_view bytes) {
    if (!superseded()) receivedData_[tag].received.append(bytes);
  };
  callbacks.onFinished = [this, tag] {
    auto it = receivedData_.find(tag);
    // Looked up with find, because a released query has no entry and [] would create one.
    if (it == receivedData_.end()) return;
    // Moved out first, since erasing the entry destroys its buffer. The query no longer counts as
    // pending while its rows are shown.
    std::string reply = std::move(it->second.received);
    receivedData_.erase(it);
    parseXML(reply);
  };
  // A failed query leaves the rows as they are and shows no message.
  callbacks.onFailed = [this, tag](const platform::HttpError&) { receivedData_.erase(tag); };
  receivedData_[tag].task = platform::HttpClient::shared().start(std::move(request), std::move(callbacks));
}

void URLSuggestTableViewController::releaseConnection(int tag) {
  auto it = receivedData_.find(tag);
  // A tag without an entry is ignored, so a query may be released twice.
  if (it == receivedData_.end()) return;
  it->second.task->cancel();
  receivedData_.erase(it);
}

void URLSuggestTableViewController::parseXML(const std::string& reply) {
  auto values = suggestionValues(reply);
  // A reply without suggestions leaves the list as it was.
  if (values.empty()) return;
  for (const auto& value : values) {
    suggestCells_.push_back(std::make_shared<WebLocationObject>(suggestionAddress(value, searchURL_), value, 1));
  }
  showFeedRows();
}

bool URLSuggestTableViewController::isSearchRow(const WebLocationObject& row) const {
  // An empty prefix would be found in every address and turn all rows into search rows.
  return !searchURL_.empty() && row.weburl().find(searchURL_) != std::string::npos;
}

void URLSuggestTableViewController::showFeedRows() {
  reloadTable();
  auto popover = popover_.lock();
  // Without a tablet popover, redrawing the table is all there is to do.
  if (!platform::Device::isPad() || !popover) return;
  if (suggestCells_.empty()) {
    popover->dismiss(true);
  } else if (urltextfield_ && urltextfield_->isEditing() && browserView_) {
    // A pick hid the list's view; new rows show it again.
    view()->setHidden(false);
    popover->presentFromRectInView(kSuggestionPopoverAnchor, browserView_, platform::PopoverArrowDirectionAny, true);
  }
}

void URLSuggestTableViewController::loadView() {
  auto view = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 480));
  table_ = std::make_shared<platform::TableView>(view->bounds());
  // The frame above is only a starting size; the mask lets the table follow its view.
  table_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
  table_->setDataSource(this);
  table_->setDelegate(this);
  view->addSubview(table_);
  setView(view);
}

void URLSuggestTableViewController::reloadTable() {
  // Rows can arrive before the view is loaded; they wait in suggestCells_ until a table asks for
  // them.
  if (table_) table_->reloadData();
}

int URLSuggestTableViewController::tableViewNumberOfRowsInSection(platform::TableView&, int) {
  return static_cast<int>(suggestCells_.size());
}

std::shared_ptr<platform::TableViewCell> URLSuggestTableViewController::tableViewCellForRowAtIndexPath(
    platform::TableView&, platform::IndexPath indexPath) {
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= suggestCells_.size()) return nullptr;
  const auto& row = suggestCells_[static_cast<std::size_t>(indexPath.row)];
  auto cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Subtitle);
  cell->textLabel()->setText(row->webtitle());
  // A search row shows only its words; an address row its address under them.
  cell->detailTextLabel()->setText(isSearchRow(*row) ? std::string() : row->weburl());
  return cell;
}

void URLSuggestTableViewController::tableViewDidSelectRowAtIndexPath(platform::TableView&,
                                                                     platform::IndexPath indexPath) {
  tableViewDidSelectRowAtIndexPath(indexPath.row);
}

void URLSuggestTableViewController::tableViewDidSelectRowAtIndexPath(int row) {
  // Recorded before the range check: a row outside the list still sets historyselected_ and hides
  // the list, but posts nothing.
  historyselected_ = row;
  if (auto popover = popover_.lock()) popover->dismiss(true);
  if (isViewLoaded()) view()->setHidden(true);
  if (row < 0 || static_cast<std::size_t>(row) >= suggestCells_.size()) return;
  // A pointer of its own keeps the row alive to the end of the method, even if the list changes
  // meanwhile.
  const auto picked = suggestCells_[static_cast<std::size_t>(row)];
  // Only rows that lead to the search are counted, once with their words and once as a click. The
  // empty prefix is ruled out because every address starts with it.
  if (!searchURL_.empty() && picked->weburl().starts_with(searchURL_)) {
    CommonUtils::analyticsTrackEventActionEventLabelEventValue({}, "searchstring", picked->webtitle(),
                                                               platform::Value(1));
    CommonUtils::analyticsTrackEventActionEventLabelEventValue({}, "searches", "suggest click", platform::Value(1));
  }
  platform::NotificationCenter::defaultCenter().post("historySelected", this,
                                                     {{"title", platform::Value(picked->webtitle())},
                                                      {"url", platform::Value(picked->weburl())},
                                                      {"row", platform::Value(row)}});
}

}  // namespace tandor

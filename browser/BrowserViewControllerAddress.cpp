// The browser screen's address bar: typing restarts the pause after which the history's
// matching entries are offered, Return loads an address or a search in the active tab, a row
// picked in the suggestions loads its address, and holding Back lists the tab's history.
#include "browser/BrowserViewController.h"

#include <algorithm>

#include "browser/address/AddressRules.h"
#include "browser/address/HistorySuggestions.h"
#include "common/CommonUtils.h"

namespace tandor {

bool BrowserViewController::textFieldShouldChangeCharactersInRangeReplacementString(platform::TextField& field,
                                                                                    platform::TextSpan range,
                                                                                    const std::string& replacement) {
  if (&field != chrome_.urlTextField.get()) return true;
  // A blank typed first brings back the tab's address.
  if (range.location == 0 && replacement.rfind(' ', 0) == 0) {
    if (auto tab = activeBrowserObject()) field.setText(tab->weburl());
    return false;
  }
  googleSuggestTimeoutTimer_.start(kSuggestPauseSeconds, false, [this] { handleSuggestTimer(); });
  return true;
}

void BrowserViewController::handleSuggestTimer() {
  const std::string& text = chrome_.urlTextField->text();
  urlSuggest_->suggestCells() = historySuggestions(historyData_, text);
  urlSuggest_->getKeywordsSuggestion(text);
  if (trimHistory(historyData_)) archiveHistory();
}

bool BrowserViewController::textFieldShouldBeginEditing(platform::TextField& field) {
  if (&field == chrome_.urlTextField.get()) {
    if (searchTextView_) closeSearchBox();
    urltextfieldtap_ = true;
  }
  return true;
}

bool BrowserViewController::textFieldShouldEndEditing(platform::TextField&) {
  googleSuggestTimeoutTimer_.stop();
  return true;
}

bool BrowserViewController::textFieldShouldReturn(platform::TextField& field) {
  if (&field != chrome_.urlTextField.get()) return true;
  field.resignFirstResponder();
  const std::string typed = field.text();
  auto typedAddress = addressForTypedText(typed, partnerSearchString_);
  if (typedAddress.isSearch) {
    CommonUtils::analyticsTrackEventActionEventLabelEventValue({}, "searchstring", typed, platform::Value(1));
    CommonUtils::analyticsTrackEventActionEventLabelEventValue({}, "searches", "type search", platform::Value(1));
  }
  auto tab = activeBrowserObject();
  if (tab) {
    tab->updateLocationWithUrlAndTitle(typedAddress.address, std::string(kLoadingTitle));
    if (auto* content = tab->content()) content->loadRequest(typedAddress.address);
  }
  urlSuggest_->suggestCells().clear();
  archiveHistory();
  archiveWebViews();
  return true;
}

void BrowserViewController::historySelected(const std::optional<std::string>& url) {
  chrome_.urlTextField->resignFirstResponder();
  if (auto tab = activeBrowserObject(); tab && url) {
    if (auto* content = tab->content()) content->loadRequest(*url);
    const auto& urls = tab->browserUrlHistory();
    auto found = std::find(urls.begin(), urls.end(), *url);
    if (found != urls.end()) tab->setCurrentHistoryIndex(static_cast<int>(found - urls.begin()));
  }
  platform::NotificationCenter::defaultCenter().post(kUpdateUINotification, this);
  redrawCurrentView();
  archiveHistory();
  archiveWebViews();
}

void BrowserViewController::showBackButtonHistory() {
  backButtonTimer_.start(kBackButtonHoldSeconds, false, [this] { showBackButtonHistoryPopover(); });
}

void BrowserViewController::showBackButtonHistoryPopover() {
  backButtonTimer_.stop();
  urlSuggest_->suggestCells().clear();
  auto tab = activeBrowserObject();
  if (!tab) return;
  const auto& titles = tab->browserTitleHistory();
  const auto& urls = tab->browserUrlHistory();
  for (int i = static_cast<int>(titles.size()) - 1; i >= 0; --i) {
    auto row = std::make_shared<WebLocationObject>();
    const auto& title = titles[static_cast<std::size_t>(i)];
    row->setWebtitle(i == tab->currentHistoryIndex() ? "-> " + title + " <-" : title);
    if (static_cast<std::size_t>(i) < urls.size()) row->setWeburl(urls[static_cast<std::size_t>(i)]);
    row->setHistoryIndex(i);
    urlSuggest_->suggestCells().push_back(row);
  }
  historyShown_ = true;
}

}  // namespace tandor

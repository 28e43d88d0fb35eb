// The browser screen's address bar: typing restarts the pause after which the history's
// matching entries are offered, Return loads an address or a search in the active tab, a row
// picked in the suggestions loads its address, holding Back lists the tab's history, and a row
// picked in the bookmark list loads its page.
#include "browser/BrowserViewController.h"

#include <algorithm>

#include "browser/address/AddressRules.h"
#include "browser/address/HistorySuggestions.h"
#include "browser/lists/TabViewsProvider.h"
#include "browser/lists/WebHistoryProvider.h"
#include "common/CommonUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Device.h"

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

void BrowserViewController::setUpSuggestionList() {
  if (platform::Device::isPad() && !urlSuggestPopoverController_) {
    urlSuggestPopoverController_ = std::make_shared<platform::PopoverController>(urlSuggest_);
    urlSuggestPopoverController_->setPopoverContentSize(kSuggestionPopoverSize);
    urlSuggest_->setSuggestURLPopoverController(urlSuggestPopoverController_);
  }
  urlSuggest_->setBrowserView(view().get());
  urlSuggest_->setUrltextfield(chrome_.urlTextField.get());
}

void BrowserViewController::handleSuggestTimer() {
  const std::string& text = chrome_.urlTextField->text();
  urlSuggest_->suggestCells() = historySuggestions(historyData_, text);
  urlSuggest_->getKeywordsSuggestion(text);
  urlSuggest_->reloadTable();
  if (!urlSuggest_->suggestCells().empty()) {
    // The list covers the screen below the top bar.
    auto list = urlSuggest_->view();
    placeSuggestionList();
    list->setHidden(false);
    view()->addSubview(list);
  }
  if (trimHistory(historyData_)) archiveHistory();
}

void BrowserViewController::dismissSuggestionPopover() {
  if (urlSuggestPopoverController_) urlSuggestPopoverController_->dismiss(true);
}

bool BrowserViewController::textFieldShouldBeginEditing(platform::TextField& field) {
  if (&field == chrome_.urlTextField.get()) {
    if (searchTextView_) closeSearchBox();
    urltextfieldtap_ = true;
    // A new edit starts without the lists of the last one.
    urlSuggest_->view()->setHidden(true);
    displayNewWebPageButtonPressed(false);
  }
  return true;
}

bool BrowserViewController::textFieldShouldEndEditing(platform::TextField& field) {
  googleSuggestTimeoutTimer_.stop();
  if (&field == chrome_.urlTextField.get()) {
    dismissSuggestionPopover();
    urlSuggest_->view()->setHidden(true);
  }
  if (&field == chrome_.sessionControls.keyboardHiddenTextView.get()) observeCapturedTyping(false);
  return true;
}

bool BrowserViewController::textFieldShouldReturn(platform::TextField& field) {
  if (searchTextField_ && &field == searchTextField_.get()) {
    // A new search: the count puts the index on the last match.
    searchTextIndex_ = -1;
    auto tab = activeBrowserObject();
    int found = highlightAllOccurencesOfStringWebViewer(field.text(), tab ? tab->content() : nullptr);
    searchcount_->setText(platform::text::replaceAll(platform::localized("%d words found."), "%d", std::to_string(found)));
    field.resignFirstResponder();
    displayNewWebPageButtonPressed(false);
    return true;
  }
  if (&field == chrome_.sessionControls.keyboardHiddenTextView.get()) {
    // Return typed for the session.
    if (auto* session = sessionControlsTarget()) session->keyTyped("\n");
    displayNewWebPageButtonPressed(false);
    return true;
  }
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
  dismissSuggestionPopover();
  urlSuggest_->view()->setHidden(true);
  archiveHistory();
  archiveWebViews();
  displayNewWebPageButtonPressed(false);
  return true;
}

void BrowserViewController::historySelected(const std::optional<std::string>& url) {
  chrome_.urlTextField->resignFirstResponder();
  // The picked row's list has done its job.
  urlSuggest_->view()->setHidden(true);
  dismissSuggestionPopover();
  if (auto tab = activeBrowserObject(); tab && url) {
    // A row of the Back history goes to that entry of the tab's history; a suggestion is a new
    // visit, even to an address the tab has seen.
    const auto& rows = urlSuggest_->suggestCells();
    bool backHistoryRow = std::any_of(rows.begin(), rows.end(), [&](const auto& row) {
      return row->historyIndex() >= 0 && row->weburl() == *url;
    });
    const auto& urls = tab->browserUrlHistory();
    auto found = std::find(urls.begin(), urls.end(), *url);
    if (backHistoryRow && found != urls.end()) tab->setCurrentHistoryIndex(static_cast<int>(found - urls.begin()));
    if (auto* content = tab->content()) content->loadRequest(*url);
  }
  tabs_.notifyTabsChanged();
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
  urlSuggest_->reloadTable();
  historyShown_ = true;
  // The tablet shows the rows above in its popover under the Back button; the phone lists the
  // history in a list screen over the whole screen.
  if (platform::Device::isPad()) {
    // The list may have been laid over the page for typing and hidden when that ended: the
    // popover shows it again.
    urlSuggest_->view()->setHidden(false);
    if (urlSuggestPopoverController_ && !urlSuggestPopoverController_->isPopoverVisible()) {
      urlSuggestPopoverController_->presentFromRectInView(kBackHistoryPopoverAnchor, view().get(),
                                                          platform::PopoverArrowDirectionUp, true);
    }
    return;
  }
  bookmarkList_ = std::make_shared<ListController>("ListControlleriPhone", std::make_shared<WebHistoryProvider>(tab),
                                                   platform::localized("History"));
  bookmarkList_->setDelegate(this);
  auto& host = *presentingScreen().view();
  bookmarkList_->view()->setFrame(host.bounds());
  host.addSubview(bookmarkList_->view());
}

void BrowserViewController::itemSelectedFromController(const std::shared_ptr<ListItem>& item,
                                                       ListController& controller) {
  if (&controller != bookmarkList_.get() || !item) return;
  displayNewWebPageButtonPressed(false);
  auto provider = item->parentListProvider();
  auto tab = activeBrowserObject();
  auto index = item->listIndex();
  if (auto* bookmarks = dynamic_cast<BookmarkProvider*>(provider.get())) {
    // The row's own provider built it from the list as it then stood.
    const auto& entries = bookmarks->bookmarkData();
    if (!tab || index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
    const auto& url = entries[static_cast<std::size_t>(index)]->url();
    if (!url) return;
    if (auto* content = tab->content()) content->loadRequest(*url);
  } else if (dynamic_cast<WebHistoryProvider*>(provider.get())) {
    if (!tab || index < 0 || static_cast<std::size_t>(index) >= tab->browserUrlHistory().size()) return;
    tab->setCurrentHistoryIndex(index);
    const auto url = tab->browserUrlHistory()[static_cast<std::size_t>(index)];
    const auto title = static_cast<std::size_t>(index) < tab->browserTitleHistory().size()
                           ? tab->browserTitleHistory()[static_cast<std::size_t>(index)]
                           : url;
    tab->updateLocationWithUrlAndTitle(url, title);
    if (auto* content = tab->content()) content->loadRequest(url);
  } else if (dynamic_cast<TabViewsProvider*>(provider.get())) {
    if (index < 0 || static_cast<std::size_t>(index) >= tabs_.tabs().size()) return;
    tabFolder_->setTabSelected(index);
    platform::NotificationCenter::defaultCenter().post(kWebpagesTabSelectedNotification, this);
    return;
  } else {
    return;
  }
  archiveHistory();
  archiveWebViews();
}

}  // namespace tandor

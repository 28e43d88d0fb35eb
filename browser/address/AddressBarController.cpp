/*
 * Runs the address field from keystroke to page load, and the list that serves both suggestions
 * and the Back history. A typing pause fills the list from the history; Return or a picked row
 * hides it, loads the address in the active tab and saves the model's state. Holding Back fills
 * the same rows from the tab's own history, so each use replaces the rows of the other.
 * setUpSuggestionList must come first, as the later steps use the field it stores.
 */
#include "browser/address/AddressBarController.h"

#include <algorithm>

#include "browser/address/AddressRules.h"
#include "browser/lists/WebHistoryProvider.h"
#include "browser/tabs/LoadedTitle.h"
#include "common/CommonUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Device.h"

namespace tandor {

AddressBarController::AddressBarController(BrowserModel& model, AddressBarView& view)
    : model_(model), tabs_(model.tabs()), history_(model.history()), view_(view) {}

AddressBarController::~AddressBarController() = default;

void AddressBarController::setUpSuggestionList(platform::TextField& field) {
  field_ = &field;
  // The phone never gets a popover, so the pointer stays null there and its users check for it.
  if (platform::Device::isPad() && !urlSuggestPopoverController_) {
    urlSuggestPopoverController_ = std::make_shared<platform::PopoverController>(urlSuggest_);
    urlSuggestPopoverController_->setPopoverContentSize(kSuggestionPopoverSize);
    urlSuggest_->setSuggestURLPopoverController(urlSuggestPopoverController_);
  }
  urlSuggest_->setBrowserView(view_.screenView());
  urlSuggest_->setUrltextfield(field_);
}

// False keeps the edit out of the field. That happens for text starting with a blank at position
// 0, pasted text included, so the restored address isn't changed by that blank; the typing pause
// isn't restarted either.
bool AddressBarController::textFieldShouldChangeCharactersInRangeReplacementString(platform::TextField& field,
                                                                                   platform::TextSpan range,
                                                                                   const std::string& replacement) {
  if (&field != field_) return true;
  // A blank typed first brings back the tab's address.
  if (range.location == 0 && replacement.rfind(' ', 0) == 0) {
    if (auto tab = tabs_.active()) field.setText(tab->weburl());
    return false;
  }
  googleSuggestTimeoutTimer_.start(kSuggestPauseSeconds, false, [this] { handleSuggestTimer(); });
  return true;
}

// Reads the field when the pause ends, not at the keystroke, so the text includes the edit that
// started the timer.
void AddressBarController::handleSuggestTimer() {
  const std::string& text = field_->text();
  urlSuggest_->suggestCells() = historySuggestions(history_, text);
  urlSuggest_->getKeywordsSuggestion(text);
  urlSuggest_->reloadTable();
  if (!urlSuggest_->suggestCells().empty()) {
    // The list covers the screen below the top bar.
    auto list = urlSuggest_->view();
    view_.placeSuggestionList();
    list->setHidden(false);
    view_.screenView()->addSubview(list);
  }
  // The history is written out only when trimming reports a change.
  if (trimHistory(history_)) model_.archiveHistory();
}

void AddressBarController::dismissSuggestionPopover() {
  if (urlSuggestPopoverController_) urlSuggestPopoverController_->dismiss(true);
}

// Covers both ways the list can show: in the tablet's popover and laid over the page.
void AddressBarController::hideSuggestions() {
  dismissSuggestionPopover();
  urlSuggest_->view()->setHidden(true);
}

void AddressBarController::textFieldShouldBeginEditing(platform::TextField& field) {
  if (&field != field_) return;
  view_.closeFindBar();
  // A new edit starts without the lists of the last one.
  urlSuggest_->view()->setHidden(true);
  view_.dismissBookmarkList();
}

void AddressBarController::textFieldShouldEndEditing(platform::TextField& field) {
  // Stopped before the field is checked, so that no suggestions pop up after editing ends.
  googleSuggestTimeoutTimer_.stop();
  if (&field == field_) hideSuggestions();
}

bool AddressBarController::textFieldShouldReturn(platform::TextField& field) {
  if (&field != field_) return true;
  field.resignFirstResponder();
  const std::string typed = field.text();
  auto typedAddress = addressForTypedText(typed, searchURL());
  // Refused text loads nothing and saves nothing; the tab keeps its page and address.
  if (typedAddress.refused) {
    hideSuggestions();
    return true;
  }
  if (typedAddress.isSearch) {
    CommonUtils::analyticsTrackEventActionEventLabelEventValue({}, "searchstring", typed, platform::Value(1));
    CommonUtils::analyticsTrackEventActionEventLabelEventValue({}, "searches", "type search", platform::Value(1));
  }
  if (auto tab = tabs_.active()) {
    // Told first, while the tab still names the page it shows.
    if (!typedAddress.isSearch) typedLoad_.started(*tab, typedAddress.address, typed);
    // The tab takes the new address and a loading title before the request goes out, and does so
    // even if it has no content to load it.
    tab->updateLocationWithUrlAndTitle(typedAddress.address, std::string(kLoadingTitle));
    if (auto* content = tab->content()) content->loadRequest(typedAddress.address);
  }
  hideSuggestions();
  model_.archiveHistory();
  model_.archiveWebViews();
  view_.dismissBookmarkList();
  return true;
}

void AddressBarController::historySelected(const std::optional<std::string>& url) {
  field_->resignFirstResponder();
  // The picked row's list has done its job.
  urlSuggest_->view()->setHidden(true);
  dismissSuggestionPopover();
  if (auto tab = tabs_.active(); tab && url) {
    // A row of the Back history goes to that entry of the tab's history; a suggestion is a new
    // visit, even to an address the tab has seen.
    const auto& rows = urlSuggest_->suggestCells();
    // Rows made by showBackButtonHistoryPopover carry an index of 0 or more, which tells them from
    // suggestions. Both the index and the address must match.
    bool backHistoryRow = std::any_of(
        rows.begin(), rows.end(), [&](const auto& row) { return row->historyIndex() >= 0 && row->weburl() == *url; });
    const auto& urls = tab->browserUrlHistory();
    auto found = std::find(urls.begin(), urls.end(), *url);
    if (backHistoryRow && found != urls.end()) tab->setCurrentHistoryIndex(static_cast<int>(found - urls.begin()));
    if (auto* content = tab->content()) content->loadRequest(*url);
  }
  view_.redrawCurrentView();
  model_.archiveHistory();
  model_.archiveWebViews();
}

void AddressBarController::typedAddressDownloaded(const platform::View& view, const std::string& address,
                                                  const std::string& shownTitle) {
  // No tab comes back when there is nothing to restore, and then nothing is shown or saved.
  auto tab = typedLoad_.restoreAfterDownload(tabs_, view, address);
  if (!tab) return;
  showLoadedTitle(*tab, shownTitle);
  if (tab == tabs_.active() && field_ && !field_->isEditing()) field_->setText(tab->weburl());
  model_.archiveWebViews();
}

void AddressBarController::showBackButtonHistory() {
  backButtonTimer_.start(kBackButtonHoldSeconds, false, [this] { showBackButtonHistoryPopover(); });
}

// The tablet asks whether the popover is visible now, while the phone relies on the flag set when
// the list was shown. The flag is cleared on both, so the next hold starts fresh.
bool AddressBarController::endBackButtonHold() {
  backButtonTimer_.stop();
  bool shown = platform::Device::isPad() ? suggestionPopoverShowing() : historyShown_;
  historyShown_ = false;
  return shown;
}

void AddressBarController::showBackButtonHistoryPopover() {
  backButtonTimer_.stop();
  urlSuggest_->suggestCells().clear();
  auto tab = tabs_.active();
  if (!tab) return;
  const auto& titles = tab->browserTitleHistory();
  const auto& urls = tab->browserUrlHistory();
  // Newest first, with the current page marked: titles A, B, C at index 1 give "C", "-> B <-", "A"
  // with history indexes 2, 1, 0. An empty history starts at -1 and adds no rows.
  for (int i = static_cast<int>(titles.size()) - 1; i >= 0; --i) {
    auto row = std::make_shared<WebLocationObject>();
    const auto& title = titles[static_cast<std::size_t>(i)];
    row->setWebtitle(i == tab->currentHistoryIndex() ? "-> " + title + " <-" : title);
    // A title without a matching address still gets a row, but one with no address set.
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
    // A popover already on screen isn't presented a second time; its rows were reloaded above.
    if (urlSuggestPopoverController_ && !urlSuggestPopoverController_->isPopoverVisible()) {
      urlSuggestPopoverController_->presentFromRectInView(kBackHistoryPopoverAnchor, view_.screenView(),
                                                          platform::PopoverArrowDirectionUp, true);
    }
    return;
  }
  view_.showListOverScreen(std::make_shared<ListController>(
      "ListControlleriPhone", std::make_shared<WebHistoryProvider>(tab), platform::localized("History")));
}

}  // namespace tandor

#pragma once
// The browser screen's address bar: typing restarts the pause after which the history's
// matching entries are offered, Return turns the typed text into an address or a search and
// loads it in the active tab, a row picked in the suggestions loads its address, and holding
// Back lists the active tab's history (a popover on the tablet, a list screen on the phone).
#include <memory>
#include <optional>
#include <string>

#include "browser/address/HistorySuggestions.h"
#include "browser/address/TypedAddressLoad.h"
#include "browser/address/URLSuggestTableViewController.h"
#include "browser/model/BrowserModel.h"
#include "common/ListController.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TextField.h"

namespace tandor {

// The address bar's waits: the typing pause before suggestions, the Back button's hold.
inline constexpr double kSuggestPauseSeconds = 0.5;
inline constexpr double kBackButtonHoldSeconds = 1.0;
// The tablet's suggestion popover: its size, and where it points for the Back history.
inline constexpr platform::Size kSuggestionPopoverSize{700, 500};
inline const platform::Rect kBackHistoryPopoverAnchor{10, 18, 20, 20};

// The view work that the address bar leaves to the screen's views.
class AddressBarView {
 public:
  virtual ~AddressBarView() = default;
  // The screen's view: the suggestion list and the tablet's popovers show over it.
  virtual platform::View* screenView() = 0;
  // Lays the suggestion list under the top bar.
  virtual void placeSuggestionList() = 0;
  // The phone's Back history: a list screen over the whole screen, picks reported to the screen.
  virtual void showListOverScreen(std::shared_ptr<ListController> list) = 0;
  // Closes the find bar if it shows.
  virtual void closeFindBar() = 0;
  // Closes the bookmark list if it shows.
  virtual void dismissBookmarkList() = 0;
  // Lays the pages out again after the active tab changed its address.
  virtual void redrawCurrentView() = 0;
};

class AddressBarController {
 public:
  // `model` and `view` outlive the address bar.
  AddressBarController(BrowserModel& model, AddressBarView& view);
  ~AddressBarController();
  AddressBarController(const AddressBarController&) = delete;
  AddressBarController& operator=(const AddressBarController&) = delete;

  // Hands the suggestion list the screen's view and the address field; on the tablet, once,
  // wraps it in its popover.
  void setUpSuggestionList(platform::TextField& field);

  // The screen's text-field delegate calls; each acts on the address field only, except that
  // any field's end of editing ends the typing pause.
  bool textFieldShouldChangeCharactersInRangeReplacementString(platform::TextField& field, platform::TextSpan range,
                                                               const std::string& replacement);
  void textFieldShouldBeginEditing(platform::TextField& field);
  void textFieldShouldEndEditing(platform::TextField& field);
  bool textFieldShouldReturn(platform::TextField& field);
  void handleSuggestTimer();
  void dismissSuggestionPopover();
  bool suggestionPopoverShowing() const {
    return urlSuggestPopoverController_ && urlSuggestPopoverController_->isPopoverVisible();
  }
  // The phone's close button of the suggestion list.
  void dismissURLSuggestiPhone() { urlSuggest_->view()->setHidden(true); }
  // A row picked in the suggestion list: its address is loaded in the active tab (without an
  // address only the toolbar, layout and files are brought up to date).
  void historySelected(const std::optional<std::string>& url);

  // Back held down starts the hold; its history is offered once the hold is over.
  void showBackButtonHistory();
  void showBackButtonHistoryPopover();
  // Back let go: the hold is over. Answers whether the hold showed the history, in which case
  // the release steps nowhere.
  bool endBackButtonHold();
  void stopBackButtonTimer() { backButtonTimer_.stop(); }

  // The address made of typed text that loads now: what a failed load of it searches for.
  TypedAddressLoad& typedLoad() { return typedLoad_; }
  // The typed address that `view` took as a download: its tab names the page it still shows,
  // `shownTitle`, again, in the address field too while nobody edits it.
  void typedAddressDownloaded(const platform::View& view, const std::string& address, const std::string& shownTitle);

  // The search address that a typed text which is no address goes to.
  const std::string& searchURL() const { return urlSuggest_->searchURL(); }
  void setSearchURL(const std::string& prefix) { urlSuggest_->setSearchURL(prefix); }

  URLSuggestTableViewController& urlSuggestTableViewController() { return *urlSuggest_; }
  std::vector<std::shared_ptr<WebLocationObject>>& suggestCells() { return urlSuggest_->suggestCells(); }
  // The tablet's popover of the suggestion list (none on the phone).
  const std::shared_ptr<platform::PopoverController>& urlSuggestPopoverController() const {
    return urlSuggestPopoverController_;
  }
  bool historyShown() const { return historyShown_; }
  const platform::TimerHandle& googleSuggestTimeoutTimer() const { return googleSuggestTimeoutTimer_; }
  const platform::TimerHandle& backButtonTimer() const { return backButtonTimer_; }

 private:
  void hideSuggestions();

  BrowserModel& model_;
  TabsModel& tabs_;
  HistoryStore& history_;
  AddressBarView& view_;
  platform::TextField* field_ = nullptr;
  std::shared_ptr<URLSuggestTableViewController> urlSuggest_ = std::make_shared<URLSuggestTableViewController>();
  std::shared_ptr<platform::PopoverController> urlSuggestPopoverController_;
  platform::TimerHandle googleSuggestTimeoutTimer_;
  platform::TimerHandle backButtonTimer_;
  bool historyShown_ = false;
  TypedAddressLoad typedLoad_;
};

}  // namespace tandor

/*
 * Searches by running scripts in the active tab's page, while the index of the current match and
 * the number of matches are kept here and decide which step buttons work. An index of -1 marks a
 * new search, and the next highlighting replaces it with the count. buildSearchBar() has to run
 * before a search or a step, as these use the bar's controls without checking for them. A
 * streaming tab is refused before any script runs.
 */
#include "browser/pagetools/FindInPageController.h"

#include "browser/pagetools/PageToolScripts.h"
#include "browser/pagetools/SearchIndex.h"
#include "browser/pagetools/StreamingAlert.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"

namespace tandor {

namespace {
constexpr const char* kSearchTextTitle = "Search Text";
constexpr const char* kSearchTextRefused = "Search Text not supported in remote streaming session.";
}  // namespace

FindInPageController::FindInPageController(TabsModel& tabs, FindBarView& view) : tabs_(tabs), view_(view) {}

// The bar can hold the field longer than this object lives, so the field's delegate is cleared
// here.
FindInPageController::~FindInPageController() {
  if (searchTextField_) searchTextField_->setDelegate(nullptr);
}

// Lays the parts out from the bar's width at this moment. At 600 the field spans 5 to 405, the
// buttons start at 410 and 455, and the count spans 500 to 595.
void FindInPageController::buildSearchBar(platform::View& bar, platform::TextFieldDelegate& fieldDelegate) {
  double width = bar.frame().width();
  searchTextField_ = std::make_shared<platform::TextField>(platform::Rect(5, 7, width - 200, 30));
  searchTextField_->setDelegate(&fieldDelegate);
  searchForwardButton_ =
      std::make_shared<platform::Button>(platform::ButtonType::RoundedRect, platform::Rect(width - 190, 7, 40, 30));
  // The "<" button runs the forward step and the ">" button the backward one, so titles and method
  // names must not be matched by guess.
  searchForwardButton_->setTitle("<");
  searchForwardButton_->addTarget(platform::ControlEventTouchUpInside,
                                  [this](platform::Control&) { searchTextForward(); });
  searchBackButton_ =
      std::make_shared<platform::Button>(platform::ButtonType::RoundedRect, platform::Rect(width - 145, 7, 40, 30));
  searchBackButton_->setTitle(">");
  searchBackButton_->addTarget(platform::ControlEventTouchUpInside,
                               [this](platform::Control&) { searchTextBackward(); });
  searchcount_ = std::make_shared<platform::Label>(platform::Rect(width - 100, 7, 95, 30));
  for (const auto& part : std::initializer_list<std::shared_ptr<platform::View>>{searchTextField_, searchForwardButton_,
                                                                                 searchBackButton_, searchcount_}) {
    bar.addSubview(part);
  }
}

// Shows the alert itself, so a caller only has to return. With no active tab it answers false, and
// callers still have to check for a page.
bool FindInPageController::refusedForSession(const std::string& title) {
  auto tab = tabs_.active();
  if (!tab || !tab->isFlashMode()) return false;
  showStreamingAlert(title, kSearchTextRefused);
  return true;
}

// Keeps the index, unlike Return in the field, so reopening the bar searches the old text again
// without starting over. In a streaming tab a bar left open is closed.
void FindInPageController::searchText() {
  if (refusedForSession(kSearchTextTitle)) {
    if (open_) close();
    return;
  }
  setSearchTextButton();
  view_.showFindBar();
  searchTextField_->becomeFirstResponder();
  auto tab = tabs_.active();
  highlightAllOccurencesOfStringWebViewer(searchTextField_->text(), tab ? tab->content() : nullptr);
  open_ = true;
}

int FindInPageController::highlightAllOccurencesOfStringWebViewer(const std::string& text, BrowserProtocol* webView) {
  if (refusedForSession(kSearchTextTitle)) return 0;
  if (text.empty() || !webView) return 0;
  // The order matters: the tools script goes in first, then the highlighting, and only then can
  // the count be read.
  webView->stringByEvaluatingJavaScriptFromString(pageToolsScript());
  webView->stringByEvaluatingJavaScriptFromString(highlightAllScript(text, searchTextIndex_));
  int count = platform::text::intValue(webView->stringByEvaluatingJavaScriptFromString(kSearchTextCountScript));
  searchTextCount_ = count;
  // After a new search with 5 matches the index becomes 5; an index from an earlier search stays
  // as it is.
  if (searchTextIndex_ == -1) searchTextIndex_ = count;
  setSearchTextButton();
  return count;
}

void FindInPageController::searchTextForward() {
  // The index moves even when there is no page to scroll. The backward step below is also given
  // the count.
  searchTextIndex_ = searchIndexForward(searchTextIndex_);
  if (auto tab = tabs_.active(); tab && tab->content()) {
    tab->content()->stringByEvaluatingJavaScriptFromString(scrollToIndexScript(searchTextIndex_));
  }
  setSearchTextButton();
}

void FindInPageController::searchTextBackward() {
  searchTextIndex_ = searchIndexBackward(searchTextIndex_, searchTextCount_);
  if (auto tab = tabs_.active(); tab && tab->content()) {
    tab->content()->stringByEvaluatingJavaScriptFromString(scrollToIndexScript(searchTextIndex_));
  }
  setSearchTextButton();
}

void FindInPageController::setSearchTextButton() {
  auto buttons = searchButtonsFor(searchTextIndex_, searchTextCount_);
  searchForwardButton_->setEnabled(buttons.forward);
  searchBackButton_->setEnabled(buttons.back);
}

void FindInPageController::removeAllHighlights(BrowserProtocol& webView) {
  webView.stringByEvaluatingJavaScriptFromString(kHighlightRemoveAllScript);
}

bool FindInPageController::searchFieldReturned(platform::TextField& field) {
  if (&field != searchTextField_.get()) return false;
  // Has to be set before the highlighting, which reads it to tell a new search from a repeated
  // one.
  searchTextIndex_ = -1;
  auto tab = tabs_.active();
  int found = highlightAllOccurencesOfStringWebViewer(field.text(), tab ? tab->content() : nullptr);
  // The number goes in after the translation, so each language can place it where it likes: 3
  // gives "3 words found." in English.
  searchcount_->setText(
      platform::text::replaceAll(platform::localized("%d words found."), "%d", std::to_string(found)));
  field.resignFirstResponder();
  view_.dismissBookmarkList();
  return true;
}

void FindInPageController::close() {
  // The field is missing if the bar was never built, so closing works even then.
  if (searchTextField_) searchTextField_->resignFirstResponder();
  open_ = false;
  view_.hideFindBar();
}

}  // namespace tandor

// The browser screen's side of the address bar: it is the delegate of its text fields and hands
// the address field's calls, the suggestions and the Back button's history to its address bar,
// and the find field's Return to find in page; the session keyboard field's are its own.
#include "browser/BrowserViewController.h"

namespace tandor {

bool BrowserViewController::textFieldShouldChangeCharactersInRangeReplacementString(platform::TextField& field,
                                                                                    platform::TextSpan range,
                                                                                    const std::string& replacement) {
  return addressBar_.textFieldShouldChangeCharactersInRangeReplacementString(field, range, replacement);
}

void BrowserViewController::setUpSuggestionList() { addressBar_.setUpSuggestionList(*chrome_.urlTextField); }

void BrowserViewController::handleSuggestTimer() { addressBar_.handleSuggestTimer(); }

void BrowserViewController::dismissSuggestionPopover() { addressBar_.dismissSuggestionPopover(); }

bool BrowserViewController::textFieldShouldBeginEditing(platform::TextField& field) {
  addressBar_.textFieldShouldBeginEditing(field);
  return true;
}

bool BrowserViewController::textFieldShouldEndEditing(platform::TextField& field) {
  addressBar_.textFieldShouldEndEditing(field);
  if (&field == chrome_.sessionControls.keyboardHiddenTextView.get()) sessionKeys_.observeCapturedTyping(false);
  return true;
}

bool BrowserViewController::textFieldShouldReturn(platform::TextField& field) {
  if (findInPage_.searchFieldReturned(field)) return true;
  if (&field == chrome_.sessionControls.keyboardHiddenTextView.get()) {
    // Return typed for the session.
    if (auto* session = sessionControlsTarget()) session->keyTyped("\n");
    displayNewWebPageButtonPressed(false);
    return true;
  }
  return addressBar_.textFieldShouldReturn(field);
}

void BrowserViewController::historySelected(const std::optional<std::string>& url) { addressBar_.historySelected(url); }

void BrowserViewController::showBackButtonHistory() { addressBar_.showBackButtonHistory(); }

void BrowserViewController::showBackButtonHistoryPopover() { addressBar_.showBackButtonHistoryPopover(); }

}  // namespace tandor

// The browser screen's side of the address bar: it is the delegate of its text fields and hands
// the address field's calls, the suggestions and the Back button's history to its address bar,
// and the find field's Return to find in page; the session keyboard field's are its own.
#include "browser/BrowserViewControllerMembers.h"

namespace tandor {

bool BrowserViewController::textFieldShouldChangeCharactersInRangeReplacementString(platform::TextField& field,
                                                                                    platform::TextSpan range,
                                                                                    const std::string& replacement) {
  return m_->addressBar_.textFieldShouldChangeCharactersInRangeReplacementString(field, range, replacement);
}

void BrowserViewController::handleSuggestTimer() { m_->addressBar_.handleSuggestTimer(); }

bool BrowserViewController::textFieldShouldBeginEditing(platform::TextField& field) {
  m_->addressBar_.textFieldShouldBeginEditing(field);
  return true;
}

bool BrowserViewController::textFieldShouldEndEditing(platform::TextField& field) {
  m_->addressBar_.textFieldShouldEndEditing(field);
  if (&field == m_->chrome_.sessionControls.keyboardHiddenTextView.get()) m_->sessionKeys_.observeCapturedTyping(false);
  return true;
}

bool BrowserViewController::textFieldShouldReturn(platform::TextField& field) {
  if (m_->findInPage_.searchFieldReturned(field)) return true;
  if (&field == m_->chrome_.sessionControls.keyboardHiddenTextView.get()) {
    // Return typed for the session.
    if (auto* session = m_->sessionControlsTarget()) session->keyTyped("\n");
    displayNewWebPageButtonPressed(false);
    return true;
  }
  return m_->addressBar_.textFieldShouldReturn(field);
}

void BrowserViewController::historySelected(const std::optional<std::string>& url) {
  m_->addressBar_.historySelected(url);
}

void BrowserViewController::showBackButtonHistory() { m_->addressBar_.showBackButtonHistory(); }

void BrowserViewController::showBackButtonHistoryPopover() { m_->addressBar_.showBackButtonHistoryPopover(); }

}  // namespace tandor

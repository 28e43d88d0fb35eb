// The browser screen's side of the page menu: it is the window's event-intercept delegate and
// hands every touch, the hold and the menu's choices to its page menu.
#include "browser/BrowserViewControllerMembers.h"

namespace tandor {

bool BrowserViewController::interceptEvent(const platform::Event& event) {
  m_->pageMenu_.interceptEvent(event);
  return false;
}

void BrowserViewController::tapAndHoldAction() { m_->pageMenu_.tapAndHoldAction(); }

void BrowserViewController::contextualMenuAction(const platform::Dictionary& where) {
  m_->pageMenu_.contextualMenuAction(where);
}

void BrowserViewController::openContextualMenuAtOriginal(platform::Point point, platform::Point original) {
  m_->pageMenu_.openContextualMenuAtOriginal(point, original);
}

void BrowserViewController::actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, int buttonIndex) {
  m_->pageMenu_.actionSheetClickedButtonAtIndex(sheet, buttonIndex);
}

void BrowserViewController::saveLinkToPhotoAlbum() { m_->pageMenu_.saveLinkToPhotoAlbum(); }

platform::Size BrowserViewController::windowSize() { return m_->pageMenu_.windowSize(); }

platform::Point BrowserViewController::scrollOffset() { return m_->pageMenu_.scrollOffset(); }

}  // namespace tandor

// The browser screen's side of the page menu: it is the window's event-intercept delegate and
// hands every touch, the hold and the menu's choices to its page menu.
#include "browser/BrowserViewController.h"

namespace tandor {

bool BrowserViewController::interceptEvent(const platform::Event& event) {
  pageMenu_.interceptEvent(event);
  return false;
}

void BrowserViewController::tapAndHoldAction() { pageMenu_.tapAndHoldAction(); }

void BrowserViewController::contextualMenuAction(const platform::Dictionary& where) {
  pageMenu_.contextualMenuAction(where);
}

void BrowserViewController::openContextualMenuAtOriginal(platform::Point point, platform::Point original) {
  pageMenu_.openContextualMenuAtOriginal(point, original);
}

void BrowserViewController::actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, int buttonIndex) {
  pageMenu_.actionSheetClickedButtonAtIndex(sheet, buttonIndex);
}

void BrowserViewController::saveLinkToPhotoAlbum() { pageMenu_.saveLinkToPhotoAlbum(); }

platform::Size BrowserViewController::windowSize() { return pageMenu_.windowSize(); }

platform::Point BrowserViewController::scrollOffset() { return pageMenu_.scrollOffset(); }

}  // namespace tandor

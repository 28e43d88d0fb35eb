// The browser screen's side of the page menu: it is the window's event-intercept delegate and
// hands every touch, the hold and the menu's choices to its page menu.
#include "browser/BrowserViewController.h"

#include "platform/ui/Device.h"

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

bool BrowserViewController::popoverShowing() const {
  return webpageMgmtPopoverController_ && webpageMgmtPopoverController_->isPopoverVisible();
}

// Outside the full-screen mode the page lies below the top bar (and the tab strip in the Tabs
// mode) and, on the phone, above the bottom bar.
std::optional<PageArea> BrowserViewController::pageArea() const {
  if (isFullScreenMode_) return std::nullopt;
  const auto& top = chrome_.navigationBar->frame();
  PageArea area{top.maxY(), std::nullopt, top.height() + (activemode_ == kViewModeTabs ? kTabStripHeight : 0)};
  if (!platform::Device::isPad()) area.bottom = chrome_.navigationBar2->frame().minY();
  return area;
}

}  // namespace tandor

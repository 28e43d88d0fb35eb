/*
 * Connects the screen to its collaborators and carries out the view changes they ask for. The
 * Members constructor hands a ViewSide to the controllers, which reach the screen's views through
 * it until the destructor detaches them. Calls read the screen's members afresh through screen_,
 * so a change of mode, geometry or ad strip shows in the next answer. The popover and the ad strip
 * may be missing and are tested; the chrome's views must exist before they are asked for.
 */
#include "browser/BrowserViewSide.h"

#include "browser/BrowserAddresses.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "shell/AdViewController.h"

namespace tandor {

// attachViews receives *viewSide_, so viewSide_ must be built first. C++ initialises members in
// the order of their declaration, not of this list, so viewSide_ has to stay declared ahead of
// onViews_.
BrowserViewController::Members::Members(BrowserViewController& screen, BrowserControllers& controllers)
    : screen_(screen),
      viewSide_(std::make_unique<ViewSide>(screen)),
      controllers_(controllers),
      onViews_(controllers.attachViews(*viewSide_)) {}

// The collaborators go before the views they act on.
BrowserViewController::Members::~Members() { controllers_.detachViews(); }

// --- The find bar -------------------------------------------------------------------------

void BrowserViewController::ViewSide::closeFindBar() {
  // The test lets callers ask for this at any time, whether or not the bar is open.
  if (screen_.m_->findInPage_.isOpen()) screen_.m_->findInPage_.close();
}

void BrowserViewController::ViewSide::showFindBar() {
  auto& bar = screen_.m_->chrome_.searchaccessory;
  screen_.m_->placeSearchBar();
  screen_.view()->addSubview(bar);
  bar->setAlpha(1.0);
}

void BrowserViewController::ViewSide::hideFindBar() {
  screen_.m_->chrome_.searchaccessory->removeFromSuperview();
  screen_.redrawViews(screen_.m_->activemode_);
}

void BrowserViewController::ViewSide::dismissBookmarkList() { screen_.displayNewWebPageButtonPressed(false); }

// --- The page tools ----------------------------------------------------------------------

void BrowserViewController::ViewSide::dismissPresentedScreen() {
  screen_.m_->presentingScreen().dismissViewController(true);
}

int BrowserViewController::ViewSide::settingsFontSize() const {
  return static_cast<int>(screen_.m_->settings_->fontsize());
}

platform::Rect BrowserViewController::ViewSide::pageSettingsButtonFrame() const {
  return platform::Rect(screen_.m_->geometry_.webPageSettingPopoverOriginX, 18, 25, 25);
}

LaunchPages BrowserViewController::ViewSide::launchPages() const {
  BrowserAddresses addresses = BrowserAddresses::fromResources();
  const auto* strip = screen_.m_->adViewController_;
  return {addresses.whatsNewURL, strip ? strip->houseAdtargetURL() : std::string(), addresses.appStoreDomain};
}

// --- The page menu -----------------------------------------------------------------------

bool BrowserViewController::ViewSide::popoverShowing() const {
  const auto& popover = screen_.m_->webpageMgmtPopoverController_;
  return popover && popover->isPopoverVisible();
}

// Outside the full-screen mode the page lies below the top bar (and the tab strip in the Tabs
// mode) and, on the phone, above the bottom bar.
std::optional<PageArea> BrowserViewController::ViewSide::pageArea() const {
  if (screen_.m_->isFullScreenMode_) return std::nullopt;
  const auto& chrome = screen_.m_->chrome_;
  const auto& top = chrome.navigationBar->frame();
  // With a top bar at y 20 and 44 high, the first value is 64 and the last 44, to which the Tabs
  // mode adds kTabStripHeight.
  PageArea area{top.maxY(), std::nullopt,
                top.height() + (screen_.m_->activemode_ == kViewModeTabs ? kTabStripHeight : 0)};
  if (!platform::Device::isPad()) area.bottom = chrome.navigationBar2->frame().minY();
  return area;
}

// --- The address bar ---------------------------------------------------------------------

void BrowserViewController::ViewSide::showListOverScreen(std::shared_ptr<ListController> list) {
  auto& bookmarkList = screen_.m_->bookmarkList_;
  bookmarkList = std::move(list);
  bookmarkList->setDelegate(&screen_);
  auto& over = *screen_.m_->presentingScreen().view();
  // A subview is placed in its parent's own coordinates, so the parent's bounds, not its frame,
  // make the list cover the presenting screen whole.
  bookmarkList->view()->setFrame(over.bounds());
  over.addSubview(bookmarkList->view());
}

// --- The session hand-over ----------------------------------------------------------------

void BrowserViewController::ViewSide::showTouchMouseMode() {
  screen_.m_->chrome_.mouseModeToggleButton->setImage(platform::Image::named("finger.png"));
}

void BrowserViewController::ViewSide::deactivateAds() {
  if (auto* strip = screen_.m_->adViewController_) strip->deactivateAds();
}

}  // namespace tandor

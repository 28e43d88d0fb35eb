// The browser screen's toolbar and messages: the buttons kept in step with the active tab, the
// loading indicator, Back and Forward, the web pages and settings buttons, the address-field
// toggle, and the two message strips.
#include "browser/BrowserViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Device.h"

namespace tandor {

namespace {
// The toolbar's buttons and the mouse-mode control, shown or hidden together.
using Views = std::initializer_list<platform::View*>;
}  // namespace

// --- Messages -----------------------------------------------------------------------------

void BrowserViewController::showStrip(platform::View& strip, platform::Label& label, double seconds, bool whiteText,
                                      double stripAlpha) {
  label.setBackgroundColor(platform::Color::clear());
  if (whiteText) label.setTextColor(platform::Color::white());
  label.setAlpha(1.0);
  strip.setAlpha(1.0);
  label.setHidden(false);
  strip.setHidden(false);
  // The message shows at full strength for its time, then fades to its resting alpha and goes
  // (the platform applies animations at once, so the fade is its end state).
  after(seconds, [stripRef = strip.shared_from_this(), labelRef = label.shared_from_this(), stripAlpha] {
    stripRef->setAlpha(stripAlpha);
    labelRef->setAlpha(0.7);
    labelRef->setHidden(true);
    stripRef->setHidden(true);
  });
}

void BrowserViewController::showMessageDuration(const std::string& text, double seconds) {
  if (!chrome_.messageView->isHidden()) return;
  chrome_.messageLabel->setText(text);
  showStrip(*chrome_.messageView, *chrome_.messageLabel, seconds, true, 0.4);
  redrawCurrentView();
}

void BrowserViewController::showMessageBottomDuration(const std::string& text, double seconds) {
  if (!chrome_.messageBottomView->isHidden()) return;
  chrome_.messageBottomLabel->setText(text);
  showStrip(*chrome_.messageBottomView, *chrome_.messageBottomLabel, seconds, false, 0.7);
  redrawCurrentView();
}

// --- Toolbar ------------------------------------------------------------------------------

void BrowserViewController::updateUI() {
  auto tab = activeBrowserObject();
  if (!tab) return;
  followLoadingStatus();
  const auto& c = chrome_;
  if (!tab->weburl().empty() && !c.urlTextField->isEditing()) c.urlTextField->setText(tab->weburl());
  if (!tab->webtitle().empty() && tab->webtitle() != kLoadingTitle) c.activeWebViewTitle->setText(tab->webtitle());
  if (activemode_ == kViewModeTabs && tabFolder_) tabFolder_->setNeedsDisplay();

  bool session = tab->isFlashMode();
  if (isFullScreenMode_ && session) {
    for (auto* b : Views{c.iPhoneKeyboardButton.get(), c.mouseModeButton.get(), c.mouseModeToggleButton.get()}) {
      b->setHidden(false);
    }
    for (auto* b : {&c.keyboardButton, &c.flashButton, &c.webModeButton}) (*b)->setHidden(true);
    for (auto* b : Views{c.iPhoneKeyboardButton.get(), c.webModeButton.get(), c.mouseModeButton.get(),
                         c.mouseModeToggleButton.get()}) {
      view()->bringSubviewToFront(b);
    }
  } else if (isFullScreenMode_) {
    for (auto* b : Views{c.iPhoneKeyboardButton.get(), c.flashButton.get(), c.webModeButton.get(),
                         c.mouseModeButton.get(), c.mouseModeToggleButton.get()}) {
      b->setHidden(true);
    }
  } else if (!session) {
    c.flashButton->setHidden(false);
    for (auto* b :
         Views{c.keyboardButton.get(), c.webModeButton.get(), c.mouseModeButton.get(), c.mouseModeToggleButton.get()}) {
      b->setHidden(true);
    }
  } else {
    for (auto* b :
         Views{c.keyboardButton.get(), c.webModeButton.get(), c.mouseModeButton.get(), c.mouseModeToggleButton.get()}) {
      b->setHidden(false);
    }
    c.webModeButton->setBackgroundColor(platform::Color::clear());
    c.iPhoneKeyboardButton->setHidden(true);
    c.flashButton->setHidden(true);
    // The mode control sits over the session's picture, just above the bottom bar.
    view()->bringSubviewToFront(c.mouseModeButton.get());
  }
}

// The loading status changes by itself only while the active tab loads a page or shows a remote
// session (whose loading the server reports); at rest the status timer stops, so that the idle
// program is not woken every 2 s for nothing. A load starting or another tab coming up starts it
// again.
bool BrowserViewController::loadingStatusMayChange() const {
  auto tab = activeBrowserObject();
  return tab && (tab->isFlashMode() || tab->isLoading() > 1 || chrome_.activityIndicator->isAnimating());
}

void BrowserViewController::followLoadingStatus() {
  if (loadingStatusTimer_.isActive() || !loadingStatusMayChange()) return;
  loadingStatusTimer_.start(kLoadingStatusSeconds, true, [this] { updateLoadingStatus(); });
}

void BrowserViewController::updateLoadingStatus() {
  auto tab = activeBrowserObject();
  if (!tab) return;
  showLoadingStatus(tab->isFlashMode() ? (tab->content() && tab->content()->isLoading()) : tab->isLoading() > 1);
}

void BrowserViewController::showLoadingStatus(bool busy) {
  auto& indicator = *chrome_.activityIndicator;
  bool barShown = !chrome_.navigationBar->isHidden();
  if (busy && !indicator.isAnimating()) {
    indicator.startAnimating();
    requestNetworkActivityIndicator();
    if (barShown) {
      chrome_.refreshButton->setHidden(true);
      chrome_.stopButton->setHidden(false);
    }
  } else if (!busy && indicator.isAnimating()) {
    indicator.stopAnimating();
    releaseNetworkActivityIndicator();
    if (barShown) {
      chrome_.refreshButton->setHidden(false);
      chrome_.stopButton->setHidden(true);
    }
  }
  if (!loadingStatusMayChange()) loadingStatusTimer_.stop();
}

void BrowserViewController::requestNetworkActivityIndicator() {
  ++netActivityReqs_;
  platform::Application::shared().setNetworkActivityIndicatorVisible(true);
}

void BrowserViewController::releaseNetworkActivityIndicator() {
  if (--netActivityReqs_ <= 0) {
    netActivityReqs_ = 0;
    platform::Application::shared().setNetworkActivityIndicatorVisible(false);
  }
}

void BrowserViewController::goBack() {
  after(1.0, [this] { restoreLastLocation(); });
}

void BrowserViewController::restoreLastLocation() {
  auto tab = activeBrowserObject();
  if (tab && tab->lastLocation() && tab->content()) tab->content()->loadHistoryAddress(*tab->lastLocation());
}

void BrowserViewController::displayActiveWebPageButtonPressed(bool show) {
  addWebPageMenuOpened_ = show;
  if (show) {
    platform::NotificationCenter::defaultCenter().post(kShowWebPageMenuNotification, this);
  } else {
    simpleTable_->dismissViewController(true);
  }
}

void BrowserViewController::displaySettingsButtonPressed() {
  if (!settingsNavigationController_) return;
  settings_->navigationItem().setRightBarButtonItem(
      platform::BarButtonItem::withTitle(platform::localized("Close"), platform::BarButtonItemStyle::Bordered,
                                         [this](platform::BarButtonItem&) { dismissBrowserSettings(); }));
  // The rows show the settings as they are now (the view mode may have changed since).
  settings_->view();
  settings_->tblView()->reloadData();
  presentingScreen().presentViewController(settingsNavigationController_, true);
}

void BrowserViewController::dismissBrowserSettings() {
  presentingScreen().dismissViewController(true);
  recomputeGeometry(static_cast<int>(settings_->interfaceOrientation()));
  redrawCurrentView();
}

void BrowserViewController::urlTogglePressed() {
  auto& field = chrome_.urlTextField;
  field->setHidden(!field->isHidden());
  if (!field->isHidden()) view()->bringSubviewToFront(field.get());
}

}  // namespace tandor

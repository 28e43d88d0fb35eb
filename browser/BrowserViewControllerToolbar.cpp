// The browser screen's toolbar and messages: the buttons kept in step with the active tab, the
// loading indicator, Back and Forward, the web pages and settings buttons, the address-field
// toggle, and the two message strips.
#include "browser/BrowserViewControllerMembers.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Device.h"

namespace tandor {

namespace {
constexpr double kDefaultMessageSeconds = 3.0;
// The toolbar's buttons and the mouse-mode control, shown or hidden together.
using Views = std::initializer_list<platform::View*>;
}  // namespace

// --- Messages -----------------------------------------------------------------------------

void BrowserViewController::Members::showStrip(platform::View& strip, platform::Label& label, double seconds,
                                               bool whiteText, double stripAlpha) {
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

void BrowserViewController::showMessage(const std::string& text) { showMessageDuration(text, kDefaultMessageSeconds); }

void BrowserViewController::showMessageDuration(const std::string& text, double seconds) {
  if (!m_->chrome_.messageView->isHidden()) return;
  m_->chrome_.messageLabel->setText(text);
  m_->showStrip(*m_->chrome_.messageView, *m_->chrome_.messageLabel, seconds, true, 0.4);
  redrawCurrentView();
}

void BrowserViewController::showMessageBottomDuration(const std::string& text, double seconds) {
  if (!m_->chrome_.messageBottomView->isHidden()) return;
  m_->chrome_.messageBottomLabel->setText(text);
  m_->showStrip(*m_->chrome_.messageBottomView, *m_->chrome_.messageBottomLabel, seconds, false, 0.7);
  redrawCurrentView();
}

// --- Toolbar ------------------------------------------------------------------------------

void BrowserViewController::updateUI() {
  auto tab = activeBrowserObject();
  if (!tab) return;
  m_->followLoadingStatus();
  const auto& c = m_->chrome_;
  if (!tab->weburl().empty() && !c.urlTextField->isEditing()) c.urlTextField->setText(tab->weburl());
  if (!tab->webtitle().empty() && tab->webtitle() != kLoadingTitle) c.activeWebViewTitle->setText(tab->webtitle());
  if (m_->activemode_ == kViewModeTabs && m_->tabFolder_) m_->tabFolder_->setNeedsDisplay();

  bool session = tab->isFlashMode();
  if (m_->isFullScreenMode_ && session) {
    for (auto* b : Views{c.iPhoneKeyboardButton.get(), c.mouseModeButton.get(), c.mouseModeToggleButton.get()}) {
      b->setHidden(false);
    }
    for (auto* b : {&c.keyboardButton, &c.flashButton, &c.webModeButton}) (*b)->setHidden(true);
    for (auto* b : Views{c.iPhoneKeyboardButton.get(), c.webModeButton.get(), c.mouseModeButton.get(),
                         c.mouseModeToggleButton.get()}) {
      view()->bringSubviewToFront(b);
    }
  } else if (m_->isFullScreenMode_) {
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
bool BrowserViewController::Members::loadingStatusMayChange() const {
  auto tab = screen_.activeBrowserObject();
  return tab && (tab->isFlashMode() || tab->isLoading() > 1 || chrome_.activityIndicator->isAnimating());
}

void BrowserViewController::Members::followLoadingStatus() {
  if (loadingStatusTimer_.isActive() || !loadingStatusMayChange()) return;
  loadingStatusTimer_.start(kLoadingStatusSeconds, true, [this] { screen_.updateLoadingStatus(); });
}

void BrowserViewController::updateLoadingStatus() {
  auto tab = activeBrowserObject();
  if (!tab) return;
  m_->showLoadingStatus(tab->isFlashMode() ? (tab->content() && tab->content()->isLoading()) : tab->isLoading() > 1);
}

void BrowserViewController::Members::showLoadingStatus(bool busy) {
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

void BrowserViewController::Members::requestNetworkActivityIndicator() {
  ++netActivityReqs_;
  platform::Application::shared().setNetworkActivityIndicatorVisible(true);
}

void BrowserViewController::Members::releaseNetworkActivityIndicator() {
  if (--netActivityReqs_ <= 0) {
    netActivityReqs_ = 0;
    platform::Application::shared().setNetworkActivityIndicatorVisible(false);
  }
}

void BrowserViewController::goBack() {
  m_->after(1.0, [this] { restoreLastLocation(); });
}

void BrowserViewController::restoreLastLocation() {
  auto tab = activeBrowserObject();
  if (tab && tab->lastLocation() && tab->content()) tab->content()->loadHistoryAddress(*tab->lastLocation());
}

void BrowserViewController::displayActiveWebPageButtonPressed(bool show) {
  m_->addWebPageMenuOpened_ = show;
  if (show) {
    platform::NotificationCenter::defaultCenter().post(kShowWebPageMenuNotification, this);
  } else {
    m_->simpleTable_->dismissViewController(true);
  }
}

void BrowserViewController::displaySettingsButtonPressed() {
  if (!m_->settingsNavigationController_) return;
  m_->settings_->navigationItem().setRightBarButtonItem(
      platform::BarButtonItem::withTitle(platform::localized("Close"), platform::BarButtonItemStyle::Bordered,
                                         [this](platform::BarButtonItem&) { dismissBrowserSettings(); }));
  // The rows show the settings as they are now (the view mode may have changed since).
  m_->settings_->view();
  m_->settings_->tblView()->reloadData();
  m_->presentingScreen().presentViewController(m_->settingsNavigationController_, true);
}

void BrowserViewController::dismissBrowserSettings() {
  m_->presentingScreen().dismissViewController(true);
  m_->recomputeGeometry(static_cast<int>(m_->settings_->interfaceOrientation()));
  redrawCurrentView();
}

void BrowserViewController::urlTogglePressed() {
  auto& field = m_->chrome_.urlTextField;
  field->setHidden(!field->isHidden());
  if (!field->isHidden()) view()->bringSubviewToFront(field.get());
}

}  // namespace tandor

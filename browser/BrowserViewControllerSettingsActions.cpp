// The browser screen's answers to the settings rows that open another screen: the user-agent
// and time-zone pickers on the settings navigation controller, and the font buttons.
#include "browser/BrowserViewController.h"

namespace tandor {

void BrowserViewController::userAgentButtonChanged() {
  if (settingsNavigationController_) settingsNavigationController_->pushViewController(userAgentViewController_, true);
}

void BrowserViewController::timezoneButtonChanged() {
  if (settingsNavigationController_ && timezoneViewController_) {
    settingsNavigationController_->pushViewController(timezoneViewController_, true);
  }
}

void BrowserViewController::dismissChangeUserAgent() { dismissViewController(true); }

void BrowserViewController::dismissChangeTimezone() { dismissViewController(true); }

// The page's font itself changes through the page tools; here the settings close so that the
// page shows.
void BrowserViewController::fontSizeChanged() { presentingScreen().dismissViewController(true); }

}  // namespace tandor

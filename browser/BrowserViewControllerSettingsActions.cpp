// The browser screen's answers to the settings rows that open another screen: the user-agent
// and time-zone pickers on the settings navigation controller.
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

}  // namespace tandor

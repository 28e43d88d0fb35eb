// The browser screen's answers to the settings rows that open another screen: the user-agent
// and time-zone pickers on the settings navigation controller.
#include "browser/BrowserViewControllerMembers.h"

namespace tandor {

void BrowserViewController::userAgentButtonChanged() {
  if (m_->settingsNavigationController_)
    m_->settingsNavigationController_->pushViewController(m_->userAgentViewController_, true);
}

void BrowserViewController::timezoneButtonChanged() {
  if (m_->settingsNavigationController_ && m_->timezoneViewController_) {
    m_->settingsNavigationController_->pushViewController(m_->timezoneViewController_, true);
  }
}

void BrowserViewController::dismissChangeUserAgent() { dismissViewController(true); }

void BrowserViewController::dismissChangeTimezone() { dismissViewController(true); }

}  // namespace tandor

// The browser screen's data-saving switch: the settings' choice applied to its data-saving cache.
#include "browser/BrowserViewControllerMembers.h"

namespace tandor {

void BrowserViewController::useSpecialDiskCache(bool use) { m_->dataSaving_.use(use); }

void BrowserViewController::dataSavingChanged() { useSpecialDiskCache(m_->settings_->dataSaving() == 0); }

void BrowserViewController::Members::privateBrowsingChanged() {
  model_.setPrivateBrowsing(settings_->PRIVATE_BROWSING() == 0);
  dataSaving_.setPrivate(model_.isPrivateBrowsing());
}

}  // namespace tandor

// The browser screen's data-saving switch: the settings' choice applied to its data-saving cache.
#include "browser/BrowserViewController.h"

namespace tandor {

void BrowserViewController::useSpecialDiskCache(bool use) { dataSaving_.use(use); }

void BrowserViewController::dataSavingChanged() { useSpecialDiskCache(settings_->dataSaving() == 0); }

void BrowserViewController::privateBrowsingChanged() {
  model_.setPrivateBrowsing(settings_->PRIVATE_BROWSING() == 0);
  dataSaving_.setPrivate(isPrivateBrowsing());
}

void BrowserViewController::clearURLCache() { DataSavingCache::clearShared(); }

}  // namespace tandor

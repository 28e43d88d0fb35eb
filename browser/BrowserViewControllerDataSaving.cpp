// The browser screen's data-saving switch: while data saving is on, the data-saving cache stands
// in for the platform's URL cache (pictures stay out of pages, repeated requests are answered
// from disk); switched off, the platform's cache comes back and the data-saving cache is emptied.
#include "browser/BrowserViewController.h"
#include "browser/cache/Vortimer.h"

namespace tandor {
namespace {
constexpr std::size_t kDataSavingMemoryCapacity = 1048576;
constexpr std::size_t kDataSavingDiskCapacity = 20971520;
}  // namespace

void BrowserViewController::useSpecialDiskCache(bool use) {
  if (!defaultCache_) defaultCache_ = platform::URLCache::sharedURLCache();
  if (use) {
    defaultCache_->removeAllCachedResponses();
    urlCache_ = std::make_shared<Vortimer>(kDataSavingMemoryCapacity, kDataSavingDiskCapacity,
                                           Vortimer::defaultCachePath());
    platform::URLCache::setSharedURLCache(urlCache_);
    return;
  }
  if (defaultCache_) {
    platform::URLCache::setSharedURLCache(defaultCache_);
    defaultCache_.reset();
  }
  if (urlCache_) {
    urlCache_->removeAllCachedResponses();
    urlCache_.reset();
  }
}

void BrowserViewController::dataSavingChanged() { useSpecialDiskCache(settings_->dataSaving() == 0); }

void BrowserViewController::clearURLCache() { platform::URLCache::sharedURLCache()->removeAllCachedResponses(); }

}  // namespace tandor

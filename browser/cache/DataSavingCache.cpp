#include "browser/cache/DataSavingCache.h"

namespace tandor {

void DataSavingCache::use(bool on) {
  if (!defaultCache_) defaultCache_ = platform::URLCache::sharedURLCache();
  if (on) {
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

void DataSavingCache::clearShared() { platform::URLCache::sharedURLCache()->removeAllCachedResponses(); }

}  // namespace tandor

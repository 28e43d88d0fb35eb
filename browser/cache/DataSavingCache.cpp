/*
 * Swaps the shared URL cache between the platform's own and a data-saving one, holding on to the
 * former so it can be put back. Data saving and private browsing may be turned on in either order,
 * since each looks at the other's state before it shares a cache.
 */
#include "browser/cache/DataSavingCache.h"

namespace tandor {

void DataSavingCache::use(bool on) {
  // Captured only when none is held, so a second call with true does not take the data-saving
  // cache for the platform's.
  if (!defaultCache_) defaultCache_ = platform::URLCache::sharedURLCache();
  if (on) {
    defaultCache_->removeAllCachedResponses();
    urlCache_ =
        std::make_shared<Vortimer>(kDataSavingMemoryCapacity, kDataSavingDiskCapacity, Vortimer::defaultCachePath());
    if (private_) privateCache_ = makePrivateCache();
    platform::URLCache::setSharedURLCache(urlCache());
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
  if (privateCache_) {
    privateCache_->removeAllCachedResponses();
    privateCache_.reset();
  }
}

void DataSavingCache::setPrivate(bool isPrivate) {
  if (isPrivate == private_) return;
  // Set before urlCache() is called below, which picks the cache by this flag.
  private_ = isPrivate;
  if (!urlCache_) return;  // without data saving, the engine's own cache is off the record
  if (isPrivate) {
    privateCache_ = makePrivateCache();
  } else if (privateCache_) {
    privateCache_->removeAllCachedResponses();
    privateCache_.reset();
  }
  platform::URLCache::setSharedURLCache(urlCache());
}

std::shared_ptr<Vortimer> DataSavingCache::makePrivateCache() {
  return std::make_shared<Vortimer>(kDataSavingMemoryCapacity, 0, std::filesystem::path());
}

void DataSavingCache::clearShared() { platform::URLCache::sharedURLCache()->removeAllCachedResponses(); }

}  // namespace tandor

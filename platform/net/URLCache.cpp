/*
 * Holds one shared cache slot for the whole program, starting with the platform's cache, and gives
 * each cache a memory layer keyed by the request's URL alone. One mutex guards the slot and its
 * change handler; lookups and stores go straight to the memory layer, outside that mutex.
 */
#include "platform/net/URLCache.h"

#include <mutex>

namespace platform {

namespace {

// The platform's default sizes: 512 kB in memory, 10 MB on disk.
constexpr std::size_t kPlatformMemoryCapacity = 512 * 1024;
constexpr std::size_t kPlatformDiskCapacity = 10 * 1024 * 1024;

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

// The reference is only good while sharedMutex() is held. The first call builds the platform's
// cache, which does not take that mutex and so cannot deadlock.
std::shared_ptr<URLCache>& sharedSlot() {
  static std::shared_ptr<URLCache> cache = URLCache::platformCache();
  return cache;
}

std::function<void()>& changeHandler() {
  static std::function<void()> handler;
  return handler;
}

}  // namespace

URLCache::URLCache(std::size_t memoryCapacity, std::size_t diskCapacity, std::filesystem::path diskPath)
    : memory_(memoryCapacity), diskCapacity_(diskCapacity), diskPath_(std::move(diskPath)) {}

const std::shared_ptr<URLCache>& URLCache::platformCache() {
  static const std::shared_ptr<URLCache> cache =
      std::make_shared<URLCache>(kPlatformMemoryCapacity, kPlatformDiskCapacity, std::filesystem::path());
  return cache;
}

std::shared_ptr<URLCache> URLCache::sharedURLCache() {
  std::lock_guard lock(sharedMutex());
  return sharedSlot();
}

void URLCache::setSharedURLCache(std::shared_ptr<URLCache> cache) {
  std::function<void()> handler;
  {
    std::lock_guard lock(sharedMutex());
    sharedSlot() = cache ? std::move(cache) : platformCache();
    // Copied under the lock and run after its release, so the handler may call sharedURLCache()
    // without deadlocking on the same mutex.
    handler = changeHandler();
  }
  if (handler) handler();
}

std::shared_ptr<URLCache> URLCache::installedURLCache() {
  std::lock_guard lock(sharedMutex());
  return sharedSlot() == platformCache() ? nullptr : sharedSlot();
}

void URLCache::setSharedCacheChangeHandler(std::function<void()> handler) {
  std::lock_guard lock(sharedMutex());
  changeHandler() = std::move(handler);
}

std::shared_ptr<const CachedURLResponse> URLCache::cachedResponseForRequest(const URLRequest& request) {
  return memory_.find(request.url);
}

void URLCache::storeCachedResponseForRequest(CachedURLResponse response, const URLRequest& request) {
  storeInMemory(request.url, std::make_shared<const CachedURLResponse>(std::move(response)));
}

void URLCache::storeInMemory(const std::string& url, std::shared_ptr<const CachedURLResponse> response) {
  // A refused response leaves an older entry for the URL in place.
  if (response->storagePolicy == URLCacheStoragePolicy::NotAllowed) return;
  memory_.store(url, std::move(response));
}

void URLCache::removeCachedResponseForRequest(const URLRequest& request) { memory_.remove(request.url); }

void URLCache::removeAllCachedResponses() {
  memory_.removeAll();
  // Counted first, so the handler already sees the new number.
  ++removals_;
  if (removalHandler_) removalHandler_();
}

}  // namespace platform

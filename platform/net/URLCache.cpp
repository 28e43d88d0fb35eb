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

std::shared_ptr<URLCache>& sharedSlot() {
  static std::shared_ptr<URLCache> cache = URLCache::platformCache();
  return cache;
}

}  // namespace

URLCache::URLCache(std::size_t memoryCapacity, std::size_t diskCapacity, std::filesystem::path diskPath)
    : memoryCapacity_(memoryCapacity), diskCapacity_(diskCapacity), diskPath_(std::move(diskPath)) {}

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
  std::lock_guard lock(sharedMutex());
  sharedSlot() = cache ? std::move(cache) : platformCache();
}

void URLCache::removeAllCachedResponses() {
  ++removals_;
  if (removalHandler_) removalHandler_();
}

}  // namespace platform

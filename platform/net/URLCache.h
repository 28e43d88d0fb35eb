#pragma once
// The shared URL cache. The platform's own cache stands for the web engine's HTTP cache:
// emptying it empties the engine's (through the handler the engine installs). Another cache can
// be installed in its place and the platform's put back.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>

namespace platform {

class URLCache {
 public:
  URLCache(std::size_t memoryCapacity, std::size_t diskCapacity, std::filesystem::path diskPath);
  virtual ~URLCache() = default;

  static std::shared_ptr<URLCache> sharedURLCache();
  static void setSharedURLCache(std::shared_ptr<URLCache> cache);
  // The platform's own cache, the shared one until another is installed.
  static const std::shared_ptr<URLCache>& platformCache();

  virtual void removeAllCachedResponses();
  // Runs after every emptying of this cache (the web engine clears its own cache with it).
  void setRemovalHandler(std::function<void()> handler) { removalHandler_ = std::move(handler); }

  std::size_t memoryCapacity() const { return memoryCapacity_; }
  std::size_t diskCapacity() const { return diskCapacity_; }
  const std::filesystem::path& diskPath() const { return diskPath_; }
  // How often the cache was emptied.
  int removals() const { return removals_; }

 private:
  std::size_t memoryCapacity_;
  std::size_t diskCapacity_;
  std::filesystem::path diskPath_;
  std::function<void()> removalHandler_;
  int removals_ = 0;
};

}  // namespace platform

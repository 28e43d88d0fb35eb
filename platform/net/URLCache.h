#pragma once
// The shared URL cache. The platform's own cache stands for the web engine's HTTP cache:
// emptying it empties the engine's (through the handler the engine installs). Another cache can
// be installed in its place, and the platform's put back: while one is installed, every web
// view looks its sub-resources up in it and hands it their responses, and the engine's own
// cache stands aside.
//
// The base keeps responses in memory only (capacity in bytes, least recently used out); a
// subclass may add a disk layer of its own.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/net/CachedURLResponse.h"
#include "platform/net/URLCacheMemory.h"
#include "platform/net/URLRequest.h"

namespace platform {

class URLCache {
 public:
  URLCache(std::size_t memoryCapacity, std::size_t diskCapacity, std::filesystem::path diskPath);
  virtual ~URLCache() = default;

  static std::shared_ptr<URLCache> sharedURLCache();
  // nullptr puts the platform's own cache back.
  static void setSharedURLCache(std::shared_ptr<URLCache> cache);
  // The platform's own cache, the shared one until another is installed.
  static const std::shared_ptr<URLCache>& platformCache();
  // The shared cache while another than the platform's own is installed, else nullptr.
  static std::shared_ptr<URLCache> installedURLCache();
  // Runs after each change of the shared cache (the web engine follows it).
  static void setSharedCacheChangeHandler(std::function<void()> handler);

  // Answers from memory, by the request's address.
  virtual std::shared_ptr<const CachedURLResponse> cachedResponseForRequest(const URLRequest& request);
  // Keeps the response in memory unless its storage policy forbids it.
  virtual void storeCachedResponseForRequest(CachedURLResponse response, const URLRequest& request);
  // A cache that revalidates: the conditional headers that ask the server whether the kept
  // answer that may no longer be served as it is still holds (empty: none, ask normally).
  virtual HttpHeaders revalidationHeadersForRequest(const URLRequest&) { return {}; }
  // The server confirmed the kept answer ("304 Not Modified" with `notModified`'s headers): the
  // kept answer, refreshed, to serve in its place; nullptr when there is none any more.
  virtual std::shared_ptr<const CachedURLResponse> responseConfirmedForRequest(const HttpResponse&, const URLRequest&) {
    return nullptr;
  }
  virtual void removeCachedResponseForRequest(const URLRequest& request);
  virtual void removeAllCachedResponses();
  // Bytes kept on disk: none in the base.
  virtual std::size_t currentDiskUsage() { return 0; }
  std::size_t currentMemoryUsage() const { return memory_.usage(); }

  // Runs after every emptying of this cache (the web engine clears its own cache with it).
  void setRemovalHandler(std::function<void()> handler) { removalHandler_ = std::move(handler); }

  std::size_t memoryCapacity() const { return memory_.capacity(); }
  std::size_t diskCapacity() const { return diskCapacity_; }
  const std::filesystem::path& diskPath() const { return diskPath_; }
  // How often the cache was emptied.
  int removals() const { return removals_; }

 protected:
  // The memory layer, for subclasses that keep a shared response (no copy of its body).
  void storeInMemory(const std::string& url, std::shared_ptr<const CachedURLResponse> response);
  bool isInMemory(const std::string& url) const { return memory_.contains(url); }

 private:
  URLCacheMemory memory_;
  std::size_t diskCapacity_;
  std::filesystem::path diskPath_;
  std::function<void()> removalHandler_;
  int removals_ = 0;
};

}  // namespace platform

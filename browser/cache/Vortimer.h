#pragma once
// The data-saving URL cache, installed as the shared URL cache while data saving is on. It
// answers every sub-resource whose address holds the name of an image type ("jpg", "gif",
// "jpeg", "png" or "bmp", anywhere) with one blank image, so that pages show no pictures, and
// keeps a disk layer of its own beside the base's memory layer: one keyed-archive file per
// response, named by the MD5 of its address, and the bookkeeping "cacheInfo.plist" (sizes, last
// accesses, total usage). Every 5 s a maintenance step saves the bookkeeping that hits changed,
// or evicts the least recently used files once the usage exceeds the capacity.
//
// An entry answers only while it is fresh (its expiry is kept in its user info): a stale one
// lets the request go to the server, whose new answer replaces it.
//
// Threads: the web views look up and store on the main thread; disk writes, evictions, saves
// and emptying run one at a time on the serial `ioQueue`; the maintenance timer runs on the main
// run loop. The bookkeeping lock (re-entrant) guards the bookkeeping and its saving; the cache's
// own lock guards loading the bookkeeping and letting it go.
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser/cache/DiskCacheInfo.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/net/URLCache.h"

namespace tandor {

class Vortimer : public platform::URLCache {
 public:
  static constexpr const char* kFolderName = "Vortimer";
  static constexpr const char* kCacheInfoFile = "cacheInfo.plist";
  // The blank image answered for image requests: resource "whitespace" of type "gif".
  static constexpr const char* kWhitespaceResource = "whitespace";
  static constexpr const char* kWhitespaceType = "gif";
  // The user-info key of an entry's expiry date.
  static constexpr const char* kExpirationDateKey = "expirationDate";
  static constexpr double kDefaultMinCacheInterval = 1800.0;
  static constexpr double kMaintenanceSeconds = 5.0;

  // "Vortimer" in the application's caches folder.
  static std::filesystem::path defaultCachePath();
  // The request without the address's fragment (the text from the first "#").
  static platform::URLRequest canonicalRequestForRequest(const platform::URLRequest& request);
  // The MD5 of the address's text as 32 lower-case hexadecimal digits.
  static std::string cacheKeyForURL(std::string_view url);
  static std::optional<platform::Date> dateFromHttpDateString(std::string_view text);
  // When the response expires from now; nullopt when it must not be cached.
  static std::optional<platform::Date> expirationDateFromHeadersWithStatusCode(const platform::HttpHeaders& headers,
                                                                             long statusCode);

  // The base keeps `memoryCapacity` bytes in memory and nothing on disk of its own; this cache's
  // disk layer holds up to `diskCapacity` bytes in `diskPath`. Nothing is read until needed.
  Vortimer(std::size_t memoryCapacity, std::size_t diskCapacity, std::filesystem::path diskPath);
  ~Vortimer() override;

  std::shared_ptr<const platform::CachedURLResponse> cachedResponseForRequest(
      const platform::URLRequest& request) override;
  void storeCachedResponseForRequest(platform::CachedURLResponse response, const platform::URLRequest& request) override;
  void removeCachedResponseForRequest(const platform::URLRequest& request) override;
  // Empties memory, then (after the disk work already queued) deletes the folder and lets the
  // bookkeeping go; returns once that is done.
  void removeAllCachedResponses() override;
  std::size_t currentDiskUsage() override;
  // In memory, or its entry file exists (the address taken as it is, fragment included).
  bool isCached(std::string_view url);

  const std::filesystem::path& diskCachePath() const { return diskCachePath_; }
  double minCacheInterval() const { return minCacheInterval_; }
  void setMinCacheInterval(double seconds) { minCacheInterval_ = seconds; }
  bool ignoreMemoryOnlyStoragePolicy() const { return ignoreMemoryOnlyStoragePolicy_; }
  void setIgnoreMemoryOnlyStoragePolicy(bool ignore) { ignoreMemoryOnlyStoragePolicy_ = ignore; }
  // The bookkeeping as it is in memory (loaded first when needed).
  DiskCacheInfo diskCacheInfo();
  bool diskCacheInfoDirty() const { return diskCacheInfoDirty_; }
  // Blocks until the disk work queued so far has run.
  void waitForDiskWork() { ioQueue_.waitUntilIdle(); }

 private:
  struct QueuedOperation {
    std::atomic<bool> cancelled{false};
  };

  std::shared_ptr<const platform::CachedURLResponse> whitespaceCacheResponse(const std::string& url);
  bool mayStoreOnDisk(const platform::CachedURLResponse& response) const;
  std::shared_ptr<QueuedOperation> queueOperation(std::function<void()> work);

  // Disk layer (VortimerDisk.cpp).
  void loadDiskCacheInfo();
  void startMaintenanceTimer();
  void createDiskCachePath();
  void saveCacheInfo();
  void storeToDisk(const std::shared_ptr<const platform::CachedURLResponse>& response,
                   const platform::URLRequest& request);
  std::shared_ptr<const platform::CachedURLResponse> readEntry(const std::string& key) const;
  void periodicMaintenance();
  void balanceDiskUsage();
  void removeCachedResponseForCachedKeys(const std::vector<std::string>& keys);
  void removeDiskLayer();

  const std::filesystem::path diskCachePath_;
  const std::uint64_t diskCacheSize_;
  double minCacheInterval_ = kDefaultMinCacheInterval;
  bool ignoreMemoryOnlyStoragePolicy_ = true;

  std::recursive_mutex infoMutex_;  // the bookkeeping lock
  std::mutex selfMutex_;            // the cache's own lock
  std::atomic<bool> infoLoaded_{false};
  DiskCacheInfo info_;
  std::atomic<bool> diskCacheInfoDirty_{false};
  std::atomic<std::uint64_t> diskCacheUsage_{0};

  platform::TimerHandle periodicMaintenanceTimer_;
  std::atomic<std::shared_ptr<QueuedOperation>> periodicMaintenanceOperation_;

  std::once_flag whitespaceOnce_;
  std::shared_ptr<const platform::CachedURLResponse> whitespaceCacheResponse_;

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Last: destroyed first, so that the jobs it still runs find everything else in place.
  platform::SerialQueue ioQueue_;
};

}  // namespace tandor

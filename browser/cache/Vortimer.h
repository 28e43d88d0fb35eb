#pragma once
// The data-saving URL cache, installed as the shared URL cache while data saving is on. It
// answers every sub-resource whose address holds the name of an image type ("jpg", "gif",
// "jpeg", "png" or "bmp", anywhere) with one blank image, so that pages show no pictures, and
// keeps a disk layer of its own beside the base's memory layer: one keyed-archive file per
// response, named by the MD5 of its address, and the bookkeeping "cacheInfo.plist" (sizes, last
// accesses, total usage). Every 5 s a maintenance step saves the bookkeeping that hits changed,
// or evicts the least recently used files once the usage exceeds the capacity.
//
// An entry answers only while it is fresh by the rules of HTTP caching (HttpFreshness.h; until
// when is kept in its user info). A stale one with a validator is asked about: the request goes
// to the server with the validator, and a "304 Not Modified" refreshes the entry, which then
// answers; any other answer replaces it. Answers marked "no-store" or "private" are never kept.
// Entry files and the bookkeeping are cache data, written without a flush to disk.
//
// Threads: the web views look up and store on the main thread; disk writes, evictions, saves
// and emptying run one at a time on the serial `ioQueue`, and nobody waits for them; the
// maintenance timer runs on the main run loop. The bookkeeping lock (re-entrant) guards the bookkeeping and its saving;
// the cache's own lock guards loading the bookkeeping and letting it go.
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
  // The user-info key of the date until which an entry is fresh (none: never fresh).
  static constexpr const char* kFreshUntilKey = "freshUntil";
  static constexpr double kDefaultMinCacheInterval = 1800.0;
  static constexpr double kMaintenanceSeconds = 5.0;

  // "Vortimer" in the application's caches folder.
  static std::filesystem::path defaultCachePath();
  // The request without the address's fragment (the text from the first "#").
  static platform::URLRequest canonicalRequestForRequest(const platform::URLRequest& request);
  // The MD5 of the address's text as 32 lower-case hexadecimal digits.
  static std::string cacheKeyForURL(std::string_view url);
  static std::optional<platform::Date> dateFromHttpDateString(std::string_view text);

  // The base keeps `memoryCapacity` bytes in memory and nothing on disk of its own; this cache's
  // disk layer holds up to `diskCapacity` bytes in `diskPath`. Nothing is read until needed.
  // With no `diskPath` there is no disk layer: the cache reads and writes no file at all.
  Vortimer(std::size_t memoryCapacity, std::size_t diskCapacity, std::filesystem::path diskPath);
  ~Vortimer() override;

  std::shared_ptr<const platform::CachedURLResponse> cachedResponseForRequest(
      const platform::URLRequest& request) override;
  void storeCachedResponseForRequest(platform::CachedURLResponse response,
                                     const platform::URLRequest& request) override;
  platform::HttpHeaders revalidationHeadersForRequest(const platform::URLRequest& request) override;
  std::shared_ptr<const platform::CachedURLResponse> responseConfirmedForRequest(
      const platform::HttpResponse& notModified, const platform::URLRequest& request) override;
  void removeCachedResponseForRequest(const platform::URLRequest& request) override;
  // Empties memory and the bookkeeping at once, so that nothing kept before answers again, and
  // drops the disk writes still queued; the folder is deleted on `ioQueue`. Returns at once.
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
  // The entry kept for the canonical request, fresh or not (a disk entry is taken into memory).
  std::shared_ptr<const platform::CachedURLResponse> storedResponse(const platform::URLRequest& canonical,
                                                                    platform::Date now);
  bool mayStoreOnDisk(const platform::CachedURLResponse& response) const;
  std::shared_ptr<QueuedOperation> queueOperation(std::function<void()> work);

  // Disk layer (VortimerDisk.cpp).
  bool hasDiskLayer() const { return !diskCachePath_.empty(); }
  void loadDiskCacheInfo();
  void startMaintenanceTimer();
  void createDiskCachePath();
  void saveCacheInfo();
  void storeToDisk(const std::shared_ptr<const platform::CachedURLResponse>& response,
                   const platform::URLRequest& request, int clearing);
  std::shared_ptr<const platform::CachedURLResponse> readEntry(const std::string& key) const;
  void periodicMaintenance();
  void balanceDiskUsage();
  void removeCachedResponseForCachedKeys(const std::vector<std::string>& keys);
  void removeDiskLayer();
  // Lets the bookkeeping go: `loaded` empty, or to be read again when next needed.
  void emptyBookkeeping(bool loaded);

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
  // Rises with every emptying: a disk write queued before it is dropped.
  std::atomic<int> clearings_{0};

  platform::TimerHandle periodicMaintenanceTimer_;
  std::atomic<std::shared_ptr<QueuedOperation>> periodicMaintenanceOperation_;

  std::once_flag whitespaceOnce_;
  std::shared_ptr<const platform::CachedURLResponse> whitespaceCacheResponse_;

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Last: destroyed first, so that the jobs it still runs find everything else in place.
  platform::SerialQueue ioQueue_;
};

}  // namespace tandor

// The data-saving cache's disk layer: the bookkeeping, entry files, maintenance and eviction.
#include <algorithm>

#include "browser/cache/Vortimer.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SavedFiles.h"

namespace tandor {

void Vortimer::loadDiskCacheInfo() {
  if (infoLoaded_) return;
  std::lock_guard self(selfMutex_);
  if (infoLoaded_) return;
  if (!hasDiskLayer()) {
    infoLoaded_ = true;  // empty, and nothing to save or to keep in bounds
    return;
  }
  // Without a readable bookkeeping file (missing, or corrupt and set aside) it is made again from
  // the entry files, so that they stay in the size accounting.
  auto saved = platform::readSavedPropertyList(diskCachePath_ / kCacheInfoFile,
                                               [](const platform::Value& root) { return root.isDictionary(); });
  DiskCacheInfo loaded = saved ? DiskCacheInfo::fromValue(*saved) : DiskCacheInfo::fromEntryFiles(diskCachePath_);
  {
    std::lock_guard lock(infoMutex_);
    info_ = std::move(loaded);
    diskCacheUsage_ = info_.diskUsage;
    diskCacheInfoDirty_ = false;
  }
  infoLoaded_ = true;
  startMaintenanceTimer();
}

void Vortimer::startMaintenanceTimer() {
  auto start = [this] {
    periodicMaintenanceTimer_.start(kMaintenanceSeconds, true, [this] { periodicMaintenance(); });
  };
  if (platform::RunLoop::isMainThread()) return start();
  platform::RunLoop::main().performOnMainThread([alive = std::weak_ptr<bool>(alive_), start] {
    if (alive.lock()) start();
  });
}

void Vortimer::createDiskCachePath() {
  std::error_code ec;
  std::filesystem::create_directories(diskCachePath_, ec);
}

void Vortimer::saveCacheInfo() {
  // Nothing loaded since the cache was emptied: nothing to save (and no folder to make again).
  if (!infoLoaded_ || !hasDiskLayer()) return;
  createDiskCachePath();
  std::lock_guard lock(infoMutex_);
  platform::Data bytes = info_.toValue().toPlist(platform::Value::PlistFormat::Binary);
  if (!bytes.empty()) {
    platform::replaceFile(diskCachePath_ / kCacheInfoFile,
                          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  diskCacheInfoDirty_ = false;
}

void Vortimer::storeToDisk(const std::shared_ptr<const platform::CachedURLResponse>& response,
                           const platform::URLRequest& request, int clearing) {
  if (clearing != clearings_) return;  // the cache was emptied since this write was queued
  std::string key = cacheKeyForURL(request.url);
  auto path = diskCachePath_ / key;
  createDiskCachePath();
  platform::Data bytes = platform::KeyedArchiver::archivedDataWithRootObject(*response);
  if (bytes.empty() ||
      !platform::replaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
    return;
  }
  std::uint64_t size = bytes.size();
  loadDiskCacheInfo();
  {
    std::lock_guard lock(infoMutex_);
    if (clearing != clearings_) {
      std::error_code ec;
      std::filesystem::remove(path, ec);
      return;
    }
    // A key stored again has replaced its file: the old size leaves the usage first.
    if (auto old = info_.sizes.find(key); old != info_.sizes.end()) {
      info_.diskUsage -= std::min(old->second, info_.diskUsage);
    }
    info_.diskUsage += size;
    diskCacheUsage_ = info_.diskUsage;
    info_.accesses[key] = platform::Clock::wallSeconds();
    info_.sizes[key] = size;
  }
  saveCacheInfo();
}

std::shared_ptr<const platform::CachedURLResponse> Vortimer::readEntry(const std::string& key) const {
  // An entry is no saved file of the user's: one that does not read is only a miss.
  auto bytes = platform::readFile(diskCachePath_ / key);
  auto root = bytes ? platform::KeyedUnarchiver::unarchiveObjectWithData(*bytes) : std::nullopt;
  if (!root) return nullptr;
  return platform::KeyedUnarchiver::decode<platform::CachedURLResponse>(*root);
}

void Vortimer::periodicMaintenance() {
  if (auto pending = periodicMaintenanceOperation_.exchange(nullptr)) pending->cancelled = true;
  if (diskCacheUsage_ > diskCacheSize_) {
    periodicMaintenanceOperation_ = queueOperation([this] { balanceDiskUsage(); });
  } else if (diskCacheInfoDirty_) {
    periodicMaintenanceOperation_ = queueOperation([this] { saveCacheInfo(); });
  }
}

void Vortimer::balanceDiskUsage() {
  if (diskCacheUsage_ < diskCacheSize_) return;
  std::vector<std::string> keys;
  {
    std::lock_guard lock(infoMutex_);
    keys = info_.oldestKeysCovering(static_cast<std::int64_t>(info_.diskUsage) -
                                    static_cast<std::int64_t>(diskCacheSize_));
  }
  removeCachedResponseForCachedKeys(keys);
  saveCacheInfo();
}

void Vortimer::removeCachedResponseForCachedKeys(const std::vector<std::string>& keys) {
  if (!hasDiskLayer()) return;
  loadDiskCacheInfo();
  std::lock_guard lock(infoMutex_);
  for (const auto& key : keys) {
    auto size = info_.sizes.find(key);
    std::uint64_t bytes = size == info_.sizes.end() ? 0 : size->second;
    info_.accesses.erase(key);
    if (size != info_.sizes.end()) info_.sizes.erase(size);
    std::error_code ec;  // a file that cannot be deleted stays; the entry is gone all the same
    std::filesystem::remove(diskCachePath_ / key, ec);
    info_.diskUsage -= std::min(bytes, info_.diskUsage);
  }
  diskCacheUsage_ = info_.diskUsage;
}

void Vortimer::removeDiskLayer() {
  std::error_code ec;
  if (hasDiskLayer()) std::filesystem::remove_all(diskCachePath_, ec);
  emptyBookkeeping(false);
}

void Vortimer::emptyBookkeeping(bool loaded) {
  std::lock_guard self(selfMutex_);
  std::lock_guard lock(infoMutex_);
  info_ = DiskCacheInfo();
  infoLoaded_ = loaded;
  diskCacheUsage_ = 0;
  diskCacheInfoDirty_ = false;
}

}  // namespace tandor

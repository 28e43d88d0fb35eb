/*
 * Converts the cache's bookkeeping to and from a platform value, rebuilds it from the entry files,
 * and picks what to evict. Both ways of reading fill accesses and sizes together, so each key they
 * accept is in both maps; the total is taken as stored in one case and summed from the files in
 * the other.
 */
#include "browser/cache/DiskCacheInfo.h"

#include <algorithm>
#include <chrono>

namespace tandor {
namespace {
constexpr const char* kDiskUsageKey = "diskUsage";
constexpr const char* kAccessesKey = "accesses";
constexpr const char* kSizesKey = "sizes";
}  // namespace

platform::Value DiskCacheInfo::toValue() const {
  platform::Dictionary accessDates, fileSizes;
  for (const auto& [key, seconds] : accesses) accessDates[key] = platform::Value(platform::Date{seconds});
  for (const auto& [key, size] : sizes) fileSizes[key] = platform::Value(static_cast<long long>(size));
  return platform::Value(platform::Dictionary{{kDiskUsageKey, platform::Value(static_cast<long long>(diskUsage))},
                                              {kAccessesKey, platform::Value(std::move(accessDates))},
                                              {kSizesKey, platform::Value(std::move(fileSizes))}});
}

DiskCacheInfo DiskCacheInfo::fromValue(const platform::Value& value) {
  DiskCacheInfo info;
  if (!value.isDictionary()) return info;
  const platform::Value& usage = value[kDiskUsageKey];
  if (usage.isInteger() && usage.integerValue() > 0) info.diskUsage = static_cast<std::uint64_t>(usage.integerValue());
  const platform::Dictionary& sizes = value[kSizesKey].dictionary();
  for (const auto& [key, date] : value[kAccessesKey].dictionary()) {
    auto size = sizes.find(key);
    // A negative size would turn into a huge number in the unsigned conversion below, so such an
    // entry is dropped too.
    if (!date.isDate() || size == sizes.end() || !size->second.isInteger() || size->second.integerValue() < 0) continue;
    info.accesses[key] = date.date().secondsSince1970;
    info.sizes[key] = static_cast<std::uint64_t>(size->second.integerValue());
  }
  return info;
}

DiskCacheInfo DiskCacheInfo::fromEntryFiles(const std::filesystem::path& folder) {
  DiskCacheInfo info;
  std::error_code ec;
  // A folder that can't be opened ends the loop at once and gives empty bookkeeping; an error
  // while advancing keeps what was gathered so far.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Entry files are named by the hex digest of their address.
    const auto key = it->path().filename().string();
    if (key.size() != 32 || key.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
    std::error_code entryError;
    const auto size = it->file_size(entryError);
    const auto changed = it->last_write_time(entryError);
    if (entryError) continue;
    // The file clock may count from another epoch, so the time is converted to the system clock to
    // match the seconds since 1970 in accesses.
    const auto wall = std::chrono::file_clock::to_sys(changed);
    info.accesses[key] = std::chrono::duration<double>(wall.time_since_epoch()).count();
    info.sizes[key] = size;
    info.diskUsage += size;
  }
  return info;
}

std::vector<std::string> DiskCacheInfo::oldestKeysCovering(std::int64_t excess) const {
  std::vector<std::pair<double, std::string>> byAge;
  for (const auto& [key, seconds] : accesses) byAge.emplace_back(seconds, key);
  std::sort(byAge.begin(), byAge.end());
  std::vector<std::string> keys;
  for (const auto& [seconds, key] : byAge) {
    if (excess <= 0) break;
    keys.push_back(key);
    auto size = sizes.find(key);
    // For an excess of 50 and sizes 30, 40 and 10 from oldest to newest, it drops to 20, then to
    // -20, and two keys are returned. A key without a size is listed but lowers nothing.
    excess -= size == sizes.end() ? 0 : static_cast<std::int64_t>(size->second);
  }
  return keys;
}

}  // namespace tandor

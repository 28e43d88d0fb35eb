#pragma once
// The data-saving cache's bookkeeping, kept as "cacheInfo.plist": the total bytes of its entry
// files ("diskUsage"), and by entry key the date of the entry's last store or hit ("accesses")
// and the size of its file ("sizes").
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace tandor {

struct DiskCacheInfo {
  std::uint64_t diskUsage = 0;
  std::map<std::string, double> accesses;  // seconds since 1970
  std::map<std::string, std::uint64_t> sizes;

  platform::Value toValue() const;
  // Entries whose date or size is missing or of the wrong type are left out; anything that is
  // not such a dictionary gives empty bookkeeping.
  static DiskCacheInfo fromValue(const platform::Value& value);
  // Bookkeeping made again from the entry files in `folder` (their sizes, and their times of
  // change as their last accesses), for when the saved bookkeeping is missing or corrupt.
  static DiskCacheInfo fromEntryFiles(const std::filesystem::path& folder);

  // The keys to evict to free `excess` bytes: the least recently accessed first, until their
  // sizes cover it (none when it is 0 or less).
  std::vector<std::string> oldestKeysCovering(std::int64_t excess) const;
};

}  // namespace tandor

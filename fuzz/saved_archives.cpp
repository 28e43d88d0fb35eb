// The decoders of the program's saved files (downloads, playlists, saved servers, tabs, history,
// bookmarks, cached pages and `cacheInfo.plist`), over archive bytes as they would be read from
// disk: whatever decodes is encoded again and decodes again. The first byte picks the decoder.
#include <cstdlib>

#include "browser/bookmarks/BookmarkData.h"
#include "browser/cache/DiskCacheInfo.h"
#include "browser/tabs/BrowserObject.h"
#include "browser/tabs/WebLocationObject.h"
#include "cloud/network/RemoteSource.h"
#include "cloud/network/RemoteSourceProvider.h"
#include "files/downloads/DownloadObject.h"
#include "files/playlists/PlaylistProvider.h"
#include "fuzz/FuzzInput.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/net/CachedURLResponse.h"

namespace {
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::Value;

// Decodes an object of class T from `root`; what decodes must survive its own archive.
template <class T>
void roundTrip(const Value& root) {
  auto object = KeyedUnarchiver::decode<T>(root);
  if (!object) return;
  auto again = KeyedUnarchiver::unarchiveObjectWithData(KeyedArchiver::archivedDataWithRootObject(*object));
  if (!again || !KeyedUnarchiver::decode<T>(*again)) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input(data, size);
  const std::uint8_t which = input.byte();
  auto rest = input.rest();
  auto root = KeyedUnarchiver::unarchiveObjectWithData(platform::Data(rest.begin(), rest.end()));
  if (!root) return 0;
  switch (which % 10) {
    case 0: roundTrip<tandor::DownloadObject>(*root); break;
    case 1: roundTrip<tandor::PlaylistProvider>(*root); break;
    case 2: roundTrip<tandor::RemoteSourceProvider>(*root); break;
    case 3: roundTrip<tandor::RemoteSource>(*root); break;
    case 4: roundTrip<tandor::BrowserObject>(*root); break;      // the open tabs
    case 5: roundTrip<tandor::WebLocationObject>(*root); break;  // history and old bookmarks
    case 6: roundTrip<tandor::BookmarkData>(*root); break;
    case 7: roundTrip<platform::CachedURLResponse>(*root); break;  // a cached page's entry
    default: {
      auto info = tandor::DiskCacheInfo::fromValue(*root);
      if (tandor::DiskCacheInfo::fromValue(info.toValue()).sizes != info.sizes) std::abort();
      (void)info.oldestKeysCovering(static_cast<std::int64_t>(info.diskUsage));
    }
  }
  return 0;
}

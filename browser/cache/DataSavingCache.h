#pragma once
// The data-saving switch of the shared URL cache: while data saving is on, the data-saving cache
// (Vortimer) stands in for the platform's URL cache, so pictures stay out of pages and repeated
// requests are answered from disk; switched off, the platform's cache comes back and the
// data-saving cache is emptied.
#include <memory>

#include "browser/cache/Vortimer.h"

namespace tandor {

inline constexpr std::size_t kDataSavingMemoryCapacity = 1048576;
inline constexpr std::size_t kDataSavingDiskCapacity = 20971520;

class DataSavingCache {
 public:
  // On: the platform's cache emptied and a fresh data-saving cache shared in its place. Off:
  // the cache that was shared before put back, and the data-saving cache emptied.
  void use(bool on);
  // Empties the shared URL cache: the data-saving cache while it is in use, else the engine's.
  static void clearShared();

  // The data-saving cache while it is in use, else nullptr.
  const std::shared_ptr<Vortimer>& urlCache() const { return urlCache_; }

 private:
  std::shared_ptr<Vortimer> urlCache_;
  // The cache shared before the data-saving one, kept to be put back.
  std::shared_ptr<platform::URLCache> defaultCache_;
};

}  // namespace tandor

#pragma once
// The data-saving switch of the shared URL cache: while data saving is on, the data-saving cache
// (Vortimer) stands in for the platform's URL cache, so pictures stay out of pages and repeated
// requests are answered from disk; switched off, the platform's cache comes back and the
// data-saving cache is emptied.
//
// Private browsing: while it is on, a data-saving cache of its own stands in, which keeps the
// private pages' answers in memory alone. Nothing of them reaches the disk, and it goes when
// private browsing ends, so none of them answers a page browsed afterwards; the cache kept before
// is neither read nor changed meanwhile, and is shared again as it was.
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
  // Private browsing begins (the private cache shared, while data saving is on) or ends (the
  // private cache emptied and dropped, the kept one shared again).
  void setPrivate(bool isPrivate);
  // Empties the shared URL cache: the data-saving cache while it is in use, else the engine's.
  static void clearShared();

  // The data-saving cache in use (the private one during private browsing), else nullptr.
  const std::shared_ptr<Vortimer>& urlCache() const { return private_ ? privateCache_ : urlCache_; }

 private:
  // The cache of the private pages: memory alone.
  static std::shared_ptr<Vortimer> makePrivateCache();

  std::shared_ptr<Vortimer> urlCache_;
  bool private_ = false;
  std::shared_ptr<Vortimer> privateCache_;  // while data saving is on during private browsing
  // The cache shared before the data-saving one, kept to be put back.
  std::shared_ptr<platform::URLCache> defaultCache_;
};

}  // namespace tandor

/*
 * Keeps the entries in a list ordered by last use, with a map from URL to list position, and
 * usage_ as the sum of the body sizes. Storing and removing update all three under one mutex.
 */
#include "platform/net/URLCacheMemory.h"

namespace platform {

std::shared_ptr<const CachedURLResponse> URLCacheMemory::find(const std::string& url) {
  std::lock_guard lock(mutex_);
  auto found = byURL_.find(url);
  if (found == byURL_.end()) return nullptr;
  // Splicing moves the node without invalidating iterators, so the map needs no update.
  recency_.splice(recency_.begin(), recency_, found->second);
  return found->second->response;
}

bool URLCacheMemory::contains(const std::string& url) const {
  std::lock_guard lock(mutex_);
  return byURL_.contains(url);
}

void URLCacheMemory::store(const std::string& url, std::shared_ptr<const CachedURLResponse> response) {
  std::lock_guard lock(mutex_);
  if (auto old = byURL_.find(url); old != byURL_.end()) eraseLocked(old->second);
  std::size_t size = response->data.size();
  // This also bounds the eviction below: once the list is empty and usage is zero, the new body
  // fits.
  if (size > capacity_) return;
  while (usage_ + size > capacity_) eraseLocked(std::prev(recency_.end()));
  recency_.push_front(Entry{url, std::move(response)});
  byURL_[url] = recency_.begin();
  usage_ += size;
}

void URLCacheMemory::remove(const std::string& url) {
  std::lock_guard lock(mutex_);
  if (auto found = byURL_.find(url); found != byURL_.end()) eraseLocked(found->second);
}

void URLCacheMemory::removeAll() {
  std::lock_guard lock(mutex_);
  recency_.clear();
  byURL_.clear();
  usage_ = 0;
}

std::size_t URLCacheMemory::usage() const {
  std::lock_guard lock(mutex_);
  return usage_;
}

void URLCacheMemory::eraseLocked(std::list<Entry>::iterator entry) {
  usage_ -= entry->response->data.size();
  // The map goes first, since the key is read from the list node.
  byURL_.erase(entry->url);
  recency_.erase(entry);
}

}  // namespace platform

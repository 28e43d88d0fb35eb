#pragma once
// The memory layer of a URL cache: responses by address, bounded by the sum of their body
// sizes; the least recently used go first when a new one needs room. Safe from any thread.
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/net/CachedURLResponse.h"

namespace platform {

class URLCacheMemory {
 public:
  explicit URLCacheMemory(std::size_t capacity) : capacity_(capacity) {}

  // The response kept for `url` (now the most recently used), or nullptr.
  std::shared_ptr<const CachedURLResponse> find(const std::string& url);
  bool contains(const std::string& url) const;
  // Keeps `response` for `url` in place of any older one; a body larger than the whole
  // capacity is not kept (and the older one is dropped all the same).
  void store(const std::string& url, std::shared_ptr<const CachedURLResponse> response);
  void remove(const std::string& url);
  void removeAll();

  std::size_t capacity() const { return capacity_; }
  std::size_t usage() const;

 private:
  struct Entry {
    std::string url;
    std::shared_ptr<const CachedURLResponse> response;
  };
  void eraseLocked(std::list<Entry>::iterator entry);

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::list<Entry> recency_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> byURL_;
  std::size_t usage_ = 0;
};

}  // namespace platform

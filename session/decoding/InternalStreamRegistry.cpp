#include "session/decoding/InternalStreamRegistry.h"

#include <map>
#include <mutex>

namespace tandor {

namespace {
struct Registry {
  std::mutex mutex;
  std::map<long, std::weak_ptr<QMStreamProtocol>> streams;
  long lastHandle = 0;
};

// Never destroyed: a decoder thread that finishes while the program's statics go (see
// FinishingDecoders) still takes its stream out.
Registry& registry() {
  static Registry& instance = *new Registry;
  return instance;
}
}  // namespace

long InternalStreamRegistry::add(std::weak_ptr<QMStreamProtocol> stream) {
  auto& r = registry();
  std::lock_guard guard(r.mutex);
  long handle = ++r.lastHandle;
  r.streams.emplace(handle, std::move(stream));
  return handle;
}

void InternalStreamRegistry::remove(long handle) {
  auto& r = registry();
  std::lock_guard guard(r.mutex);
  r.streams.erase(handle);
}

std::shared_ptr<QMStreamProtocol> InternalStreamRegistry::find(long handle) {
  auto& r = registry();
  std::lock_guard guard(r.mutex);
  auto it = r.streams.find(handle);
  return it == r.streams.end() ? nullptr : it->second.lock();
}

std::string InternalStreamRegistry::urlFor(long handle) { return "internal:" + std::to_string(handle); }

}  // namespace tandor

/*
 * Keeps a list of callbacks and runs them in registration order on the notifying thread.
 */
#include "platform/foundation/HomeObservers.h"

#include <mutex>
#include <vector>

namespace platform::detail {
namespace {
std::mutex observersMutex;
std::vector<std::function<void()>>& observers() {
  static std::vector<std::function<void()>> list;
  return list;
}
}  // namespace

void onHomeChanged(std::function<void()> reload) {
  std::lock_guard lock(observersMutex);
  observers().push_back(std::move(reload));
}

void notifyHomeChanged() {
  std::vector<std::function<void()>> copy;
  {
    std::lock_guard lock(observersMutex);
    copy = observers();
  }
  // The callbacks run without the lock: one that registers another would otherwise lock the same
  // mutex twice.
  for (auto& reload : copy) reload();
}

}  // namespace platform::detail

#include "platform/foundation/StopSignal.h"

namespace platform {

void StopSignal::raise() {
  {
    // Taken so that a sleeper between its test of the flag and its wait cannot miss the wake.
    std::lock_guard lock(mutex_);
    raised_.store(true);
  }
  changed_.notify_all();
}

bool StopSignal::sleepFor(Duration d) {
  std::unique_lock lock(mutex_);
  return !Clock::waitUntil(changed_, lock, Clock::now() + d, [&] { return raised_.load(); });
}

}  // namespace platform

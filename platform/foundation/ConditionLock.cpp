/*
 * The lock is a flag beside an integer; the mutex guards both only while they are read or changed,
 * so a holder keeps no mutex between lock and unlock.
 */
#include "platform/foundation/ConditionLock.h"

namespace platform {

void ConditionLock::lock() {
  std::unique_lock guard(mutex_);
  changed_.wait(guard, [&] { return !locked_; });
  locked_ = true;
}

void ConditionLock::unlock() {
  {
    std::lock_guard guard(mutex_);
    locked_ = false;
  }
  changed_.notify_all();
}

void ConditionLock::lockWhenCondition(int condition) {
  std::unique_lock guard(mutex_);
  changed_.wait(guard, [&] { return !locked_ && condition_ == condition; });
  locked_ = true;
}

void ConditionLock::unlockWithCondition(int condition) {
  {
    std::lock_guard guard(mutex_);
    condition_ = condition;
    locked_ = false;
  }
  // Wakes all, since waiters may want different values and a single one woken might not match.
  changed_.notify_all();
}

int ConditionLock::condition() const {
  std::lock_guard guard(mutex_);
  return condition_;
}

}  // namespace platform

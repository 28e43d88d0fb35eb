#pragma once
// A lock with an integer condition: lock when the condition has a value, unlock setting it.
#include <condition_variable>
#include <mutex>

namespace platform {

class ConditionLock {
 public:
  explicit ConditionLock(int condition = 0) : condition_(condition) {}

  void lock();
  void unlock();
  void lockWhenCondition(int condition);
  void unlockWithCondition(int condition);
  int condition() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int condition_;
  bool locked_ = false;
};

}  // namespace platform

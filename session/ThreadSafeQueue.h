#pragma once
// The blocking first-in first-out queue shared by a producer and a consumer thread: an array
// guarded by a condition lock whose condition is 1 exactly while the array holds an object.
// enqueue never blocks, dequeue blocks while the queue is empty, tryDequeue never blocks.
// Objects are moved in and out, so blocks and pictures travel without copies.
#include <atomic>
#include <deque>
#include <optional>
#include <utility>

#include "platform/foundation/ConditionLock.h"

namespace tandor {

template <class T>
class ThreadSafeQueue {
 public:
  ThreadSafeQueue() = default;
  ThreadSafeQueue(const ThreadSafeQueue&) = delete;
  ThreadSafeQueue& operator=(const ThreadSafeQueue&) = delete;

  void enqueue(T object) {
    lock_.lock();
    elements_.push_back(std::move(object));
    count_.store(static_cast<long>(elements_.size()));
    lock_.unlockWithCondition(kNotEmpty);
  }

  // Removes and answers the oldest object, waiting while the queue is empty.
  T dequeue() {
    lock_.lockWhenCondition(kNotEmpty);
    T object = takeFront();
    lock_.unlockWithCondition(elements_.empty() ? kEmpty : kNotEmpty);
    return object;
  }

  // Answers the oldest object, or nothing when the queue is empty or another thread holds the lock.
  std::optional<T> tryDequeue() {
    if (!lock_.tryLock()) return std::nullopt;
    std::optional<T> object;
    if (!elements_.empty()) object = takeFront();
    lock_.unlockWithCondition(elements_.empty() ? kEmpty : kNotEmpty);
    return object;
  }

  // The number of queued objects; a hint that may be stale by the time the caller acts on it.
  long length() const { return count_.load(); }

 private:
  static constexpr int kEmpty = 0;
  static constexpr int kNotEmpty = 1;

  T takeFront() {
    T object = std::move(elements_.front());
    elements_.pop_front();
    count_.store(static_cast<long>(elements_.size()));
    return object;
  }

  platform::ConditionLock lock_{kEmpty};
  std::deque<T> elements_;
  std::atomic<long> count_{0};
};

}  // namespace tandor

#pragma once
// The blocking first-in first-out queue shared by producer and consumer threads: an array
// guarded by a condition lock whose condition is 1 exactly while a taker need not wait (the
// array holds an object, or the queue is closed). enqueue never blocks, dequeue blocks while
// the queue is empty and open, tryDequeue never blocks. Objects are moved in and out, so
// blocks and pictures travel without copies.
//
// close() wakes every waiter for good: from then on enqueue drops its object and dequeue
// answers what is still queued, then nothing. flush() drops everything queued and starts a new
// serial; a producer that tagged its work with an older serial (enqueue(object, serial)) sees
// it dropped, so nothing made before a flush comes out after it.
#include <atomic>
#include <cstdint>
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

  // Queues `object` under the current serial; answers false (and drops it) once closed.
  bool enqueue(T object) { return enqueue(std::move(object), serial()); }

  // Queues `object` made for `serial`; it is dropped when a flush has started a newer serial.
  bool enqueue(T object, std::uint64_t serial) {
    lock_.lock();
    const bool accepted = !closed_ && serial == serial_;
    if (accepted) {
      elements_.push_back(std::move(object));
      count_.store(static_cast<long>(elements_.size()));
    }
    unlockWithState();
    return accepted;
  }

  // Removes and answers the oldest object, waiting while the queue is empty; nothing once the
  // queue is closed and empty.
  std::optional<T> dequeue() {
    lock_.lockWhenCondition(kReady);
    std::optional<T> object;
    if (!elements_.empty()) object = takeFront();
    unlockWithState();
    return object;
  }

  // Answers the oldest object, or nothing when the queue is empty or another thread holds the lock.
  std::optional<T> tryDequeue() {
    if (!lock_.tryLock()) return std::nullopt;
    std::optional<T> object;
    if (!elements_.empty()) object = takeFront();
    unlockWithState();
    return object;
  }

  // Wakes every waiter; later enqueues are dropped. Closing twice is harmless.
  void close() {
    lock_.lock();
    closed_ = true;
    unlockWithState();
  }

  // Drops every queued object and starts a new serial, which it answers.
  std::uint64_t flush() {
    lock_.lock();
    elements_.clear();
    count_.store(0);
    const std::uint64_t next = ++serial_;
    unlockWithState();
    return next;
  }

  std::uint64_t serial() const {
    lock_.lock();
    const std::uint64_t current = serial_;
    lock_.unlockWithCondition(readiness());
    return current;
  }

  bool isClosed() const {
    lock_.lock();
    const bool closed = closed_;
    lock_.unlockWithCondition(readiness());
    return closed;
  }

  // The number of queued objects; a hint that may be stale by the time the caller acts on it.
  long length() const { return count_.load(); }

 private:
  static constexpr int kWait = 0;
  static constexpr int kReady = 1;

  int readiness() const { return closed_ || !elements_.empty() ? kReady : kWait; }
  void unlockWithState() { lock_.unlockWithCondition(readiness()); }

  T takeFront() {
    T object = std::move(elements_.front());
    elements_.pop_front();
    count_.store(static_cast<long>(elements_.size()));
    return object;
  }

  mutable platform::ConditionLock lock_{kWait};
  std::deque<T> elements_;
  std::atomic<long> count_{0};
  std::uint64_t serial_ = 0;
  bool closed_ = false;
};

}  // namespace tandor

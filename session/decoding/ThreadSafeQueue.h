#pragma once
// The blocking first-in first-out queue shared by producer and consumer threads: an array
// guarded by a lock, with a condition that takers wait on while it is empty and open. Each
// object queued wakes one waiting taker, and closing wakes them all. enqueue never blocks,
// dequeue blocks while the queue is empty and open, tryDequeue never blocks. Objects are moved
// in and out, so blocks and pictures travel without copies.
//
// close() wakes every waiter for good: from then on enqueue drops its object and dequeue
// answers what is still queued, then nothing. flush() drops everything queued and starts a new
// serial; a producer that tagged its work with an older serial (enqueue(object, serial)) sees
// it dropped, so nothing made before a flush comes out after it.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace tandor {

template <class T>
class ThreadSafeQueue {
 public:
  ThreadSafeQueue() = default;
  ThreadSafeQueue(const ThreadSafeQueue&) = delete;
  ThreadSafeQueue& operator=(const ThreadSafeQueue&) = delete;

  // Queues `object` under the current serial; answers false (and drops it) once closed.
  bool enqueue(T object) { return push(std::move(object), std::nullopt); }

  // Queues `object` made for `serial`; it is dropped when a flush has started a newer serial.
  bool enqueue(T object, std::uint64_t serial) { return push(std::move(object), serial); }

  // Removes and answers the oldest object, waiting while the queue is empty; nothing once the
  // queue is closed and empty.
  std::optional<T> dequeue() {
    std::unique_lock guard(mutex_);
    available_.wait(guard, [&] { return closed_ || !elements_.empty(); });
    if (elements_.empty()) return std::nullopt;
    return takeFront();
  }

  // Answers the oldest object, or nothing when the queue is empty or another thread holds the lock.
  std::optional<T> tryDequeue() {
    std::unique_lock guard(mutex_, std::try_to_lock);
    if (!guard.owns_lock() || elements_.empty()) return std::nullopt;
    return takeFront();
  }

  // A copy of the oldest object, left queued; nothing when the queue is empty or another thread
  // holds the lock.
  std::optional<T> tryPeek() const {
    std::unique_lock guard(mutex_, std::try_to_lock);
    if (!guard.owns_lock() || elements_.empty()) return std::nullopt;
    return elements_.front();
  }
  // Removes and answers every queued object, under the lock (unlike repeated tryDequeue, which
  // gives up while another thread holds it).
  std::deque<T> drain() {
    std::deque<T> taken;
    std::lock_guard guard(mutex_);
    taken.swap(elements_);
    count_.store(0);
    return taken;
  }

  // Wakes every waiter; later enqueues are dropped. Closing twice is harmless.
  void close() {
    {
      std::lock_guard guard(mutex_);
      closed_ = true;
    }
    available_.notify_all();
  }

  // Drops every queued object and starts a new serial, which it answers.
  std::uint64_t flush() {
    std::deque<T> dropped;
    std::lock_guard guard(mutex_);
    dropped.swap(elements_);
    count_.store(0);
    return ++serial_;
  }

  std::uint64_t serial() const {
    std::lock_guard guard(mutex_);
    return serial_;
  }

  bool isClosed() const {
    std::lock_guard guard(mutex_);
    return closed_;
  }

  // The number of queued objects; a hint that may be stale by the time the caller acts on it.
  long length() const { return count_.load(); }

 private:
  bool push(T&& object, std::optional<std::uint64_t> serial) {
    {
      std::lock_guard guard(mutex_);
      if (closed_ || (serial && *serial != serial_)) return false;
      elements_.push_back(std::move(object));
      count_.store(static_cast<long>(elements_.size()));
    }
    available_.notify_one();
    return true;
  }

  T takeFront() {
    T object = std::move(elements_.front());
    elements_.pop_front();
    count_.store(static_cast<long>(elements_.size()));
    return object;
  }

  mutable std::mutex mutex_;
  std::condition_variable available_;
  std::deque<T> elements_;
  std::atomic<long> count_{0};
  std::uint64_t serial_ = 0;
  bool closed_ = false;
};

}  // namespace tandor

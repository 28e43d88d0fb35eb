#pragma once
// A decoder's worker thread with a cancellation flag that the code running on it can read
// (as reads of the "internal" input do, to answer that the stream is finished once cancelled).
// Destroying the object cancels and joins the thread, so no thread outlives its owner.
#include <atomic>
#include <functional>
#include <thread>

namespace tandor {

class WorkerThread {
 public:
  WorkerThread() = default;
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts `body` on a new thread, once. A thread cancelled before it starts starts cancelled.
  void start(std::function<void()> body);
  void cancel() { cancelled_.store(true); }
  bool isCancelled() const { return cancelled_.load(); }
  bool isStarted() const { return thread_.joinable(); }
  // Waits for the thread to end; does nothing when it never started or was joined already.
  void join();

  // Whether the calling thread is a worker thread that has been cancelled.
  static bool currentThreadIsCancelled();

 private:
  std::thread thread_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace tandor

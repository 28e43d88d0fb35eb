#pragma once
// A thread that its owner holds. It runs one body and carries a cancellation flag that the code
// running on it can read (as a decoder's reads do, to answer that the stream is finished once
// cancelled). Destroying the object cancels and joins the thread, so no thread outlives its
// owner. WorkerThreads holds several, each running one piece of work to its end.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace platform {

class WorkerThread {
 public:
  WorkerThread();
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Starts `body` on a new thread, once. A thread cancelled before it starts starts cancelled.
  void start(std::function<void()> body);
  void cancel() { state_->cancelled.store(true); }
  bool isCancelled() const { return state_->cancelled.load(); }
  bool isStarted() const { return thread_.joinable(); }
  // The body has returned.
  bool isFinished() const { return state_->finished.load(); }
  // Waits for the thread to end; does nothing when it never started or was joined already.
  void join();

  // Whether the calling thread is a worker thread that has been cancelled.
  static bool currentThreadIsCancelled();

 private:
  // Shared with the running thread, which may outlive this object when its owner is destroyed
  // on that very thread.
  struct State {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
};

class WorkerThreads {
 public:
  WorkerThreads() = default;
  // Cancels every thread, then joins them.
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Runs `work` on a thread of its own, beside the others; threads whose work has ended are
  // joined first, so that they do not pile up.
  void start(std::function<void()> work);
  // Waits until every thread started so far has ended.
  void join();

 private:
  std::list<WorkerThread> threads_;
};

}  // namespace platform

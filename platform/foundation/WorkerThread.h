#pragma once
// A thread that its owner holds. It runs one body and carries a stop request that the code
// running on it can read (as a decoder's reads do, to answer that the stream is finished once
// cancelled). Destroying the object cancels and joins the thread (a std::jthread), so no thread
// outlives its owner. WorkerThreads holds several, each running one piece of work to its end.
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <stop_token>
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
  void cancel() { stop_.request_stop(); }
  bool isCancelled() const { return stop_.stop_requested(); }
  bool isStarted() const { return thread_.joinable(); }
  // The body has returned.
  bool isFinished() const { return finished_->load(); }
  // Waits for the thread to end; does nothing when it never started or was joined already.
  void join();

  // Whether the calling thread is a worker thread that has been cancelled.
  static bool currentThreadIsCancelled();
  // The calling worker thread's stop request (one that is never made on other threads), for
  // helper threads that its work starts to read as well.
  static std::stop_token currentStopToken();

 private:
  // Both shared with the running thread, which may outlive this object when its owner is
  // destroyed on that very thread. The stop source is the object's own, not the thread's, so
  // that a cancel before the start is kept.
  std::stop_source stop_;
  std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
  // Last, so that it is destroyed (and joined) first.
  std::jthread thread_;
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

#pragma once
// A worker thread that runs the jobs handed to it one after another, in the order given, so
// that jobs which read and write the same state never overlap.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/foundation/WorkerThread.h"

namespace platform {

class SerialQueue {
 public:
  SerialQueue();
  // Runs the jobs already queued, then stops the worker.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  // Queues `job` and returns at once.
  void async(std::function<void()> job);
  // Blocks until every job queued so far has run.
  void waitUntilIdle();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  WorkerThread worker_;
};

}  // namespace platform

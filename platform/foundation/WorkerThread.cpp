/*
 * Runs bodies on threads that can be asked to stop. start() copies the object's stop token into a
 * thread-local variable, which the static readers consult, so code deep inside a body can notice
 * cancel() without being handed the object. Stopping is cooperative: a body that never looks at
 * the token runs to its end.
 */
#include "platform/foundation/WorkerThread.h"

namespace platform {

namespace {
thread_local std::stop_token threadStopToken;
}

WorkerThread::WorkerThread() = default;

WorkerThread::~WorkerThread() {
  cancel();
  // The owner's last reference may be dropped on this very thread; it cannot wait for itself.
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) thread_.detach();
}

void WorkerThread::start(std::function<void()> body) {
  thread_ = std::jthread([token = stop_.get_token(), finished = finished_, body = std::move(body)] {
    threadStopToken = token;
    body();
    finished->store(true);
    threadStopToken = {};
  });
}

void WorkerThread::join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool WorkerThread::currentThreadIsCancelled() { return threadStopToken.stop_requested(); }

std::stop_token WorkerThread::currentStopToken() { return threadStopToken; }

WorkerThreads::~WorkerThreads() {
  // All are cancelled before the list's destruction joins them one by one, so they wind down side
  // by side.
  for (auto& thread : threads_) thread.cancel();
}

void WorkerThreads::start(std::function<void()> work) {
  // Removing an element destroys it and so joins its thread, which is brief because the body has
  // already returned.
  threads_.remove_if([](const WorkerThread& thread) { return thread.isFinished(); });
  threads_.emplace_back().start(std::move(work));
}

void WorkerThreads::join() {
  for (auto& thread : threads_) thread.join();
}

}  // namespace platform

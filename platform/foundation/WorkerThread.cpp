#include "platform/foundation/WorkerThread.h"

namespace platform {

namespace {
thread_local const std::atomic<bool>* currentCancelFlag = nullptr;
}

WorkerThread::WorkerThread() : state_(std::make_shared<State>()) {}

WorkerThread::~WorkerThread() {
  cancel();
  // The owner's last reference may be dropped on this very thread; it cannot wait for itself.
  if (thread_.joinable() && thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();
    return;
  }
  join();
}

void WorkerThread::start(std::function<void()> body) {
  thread_ = std::thread([state = state_, body = std::move(body)] {
    currentCancelFlag = &state->cancelled;
    body();
    state->finished.store(true);
    currentCancelFlag = nullptr;
  });
}

void WorkerThread::join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool WorkerThread::currentThreadIsCancelled() {
  return currentCancelFlag != nullptr && currentCancelFlag->load();
}

WorkerThreads::~WorkerThreads() {
  for (auto& thread : threads_) thread.cancel();
}

void WorkerThreads::start(std::function<void()> work) {
  threads_.remove_if([](const WorkerThread& thread) { return thread.isFinished(); });
  threads_.emplace_back().start(std::move(work));
}

void WorkerThreads::join() {
  for (auto& thread : threads_) thread.join();
}

}  // namespace platform

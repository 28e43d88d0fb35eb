#include "session/decoding/WorkerThread.h"

namespace tandor {

namespace {
thread_local const std::atomic<bool>* currentCancelFlag = nullptr;
}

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
  thread_ = std::thread([this, body = std::move(body)] {
    currentCancelFlag = &cancelled_;
    body();
    currentCancelFlag = nullptr;
  });
}

void WorkerThread::join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool WorkerThread::currentThreadIsCancelled() {
  return currentCancelFlag != nullptr && currentCancelFlag->load();
}

}  // namespace tandor

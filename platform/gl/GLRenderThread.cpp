#include "platform/gl/GLRenderThread.h"

#include <future>
#include <memory>

namespace platform {

GLRenderThread::GLRenderThread() : thread_([this] { loop(); }) {}

GLRenderThread::~GLRenderThread() { stop(); }

bool GLRenderThread::post(Task task) {
  {
    std::lock_guard guard(mutex_);
    if (stopping_) return false;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
  return true;
}

bool GLRenderThread::run(Task task) {
  // The promise travels with the task: a task dropped by stop() breaks it, which ends the wait.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> ran = done->get_future();
  if (!post([task = std::move(task), done] {
        task();
        done->set_value();
      })) {
    return false;
  }
  ran.wait();
  try {
    ran.get();
    return true;
  } catch (const std::future_error&) {
    return false;
  }
}

void GLRenderThread::dropQueued() {
  std::deque<Task> dropped;
  std::lock_guard guard(mutex_);
  dropped.swap(tasks_);
}

void GLRenderThread::stop(Task last) {
  std::deque<Task> dropped;
  {
    std::lock_guard guard(mutex_);
    if (stopping_) return;
    stopping_ = true;
    dropped.swap(tasks_);
    last_ = std::move(last);
  }
  wake_.notify_one();
  dropped.clear();  // what the dropped tasks hold is released here, before the wait
  if (thread_.joinable()) thread_.join();
}

void GLRenderThread::loop() {
  for (;;) {
    Task task;
    {
      std::unique_lock guard(mutex_);
      wake_.wait(guard, [&] { return stopping_ || !tasks_.empty(); });
      if (stopping_) break;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
    task = nullptr;  // releases what the task holds (a picture goes back to its pool) right away
  }
  if (last_) last_();
  last_ = nullptr;
}

}  // namespace platform

#pragma once
// A thread on which one view does all of its GL work, in the order the work was handed in. The
// view's context is made current there, so the thread that hands a picture over returns at once
// and never waits for the drawing.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace platform {

class GLRenderThread {
 public:
  using Task = std::function<void()>;

  GLRenderThread();
  // Stops the thread (see stop).
  ~GLRenderThread();
  GLRenderThread(const GLRenderThread&) = delete;
  GLRenderThread& operator=(const GLRenderThread&) = delete;

  // Queues `task`; answers false (and drops it) once stopped.
  bool post(Task task);
  // Runs `task` after everything queued before it and waits for it to end; false (the task not
  // run) once stopped.
  bool run(Task task);
  // Drops the queued tasks (what they hold is released here); the one under way goes on.
  void dropQueued();
  // Drops the queued tasks, lets the one under way end, runs `last` on the thread and ends it:
  // the caller waits for at most one task besides `last`. Later calls do nothing.
  void stop(Task last = {});

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  Task last_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace platform

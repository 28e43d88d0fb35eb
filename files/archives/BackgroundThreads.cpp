/*
 * Runs each piece of work on its own thread, with a flag shared between the two sides that lets
 * start() join finished threads without waiting for busy ones.
 */
#include "files/archives/BackgroundThreads.h"

#include <algorithm>

namespace tandor::archives {

BackgroundThreads::~BackgroundThreads() {
  for (auto& worker : workers_) worker.thread.join();
}

void BackgroundThreads::start(std::function<void()> work) {
  std::erase_if(workers_, [](Worker& worker) {
    if (!worker.done->load()) return false;
    worker.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back({std::thread([work = std::move(work), done] {
                        work();
                        // Set last, so that joining after it waits only for the thread's return.
                        done->store(true);
                      }),
                      done});
}

}  // namespace tandor::archives

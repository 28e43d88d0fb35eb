#pragma once
// Threads that each run one piece of work to its end (several at once). Finished threads are
// joined when the next one starts; the others are joined when this object goes.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace tandor::archives {

class BackgroundThreads {
 public:
  BackgroundThreads() = default;
  ~BackgroundThreads();
  BackgroundThreads(const BackgroundThreads&) = delete;
  BackgroundThreads& operator=(const BackgroundThreads&) = delete;

  void start(std::function<void()> work);

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Worker> workers_;
};

}  // namespace tandor::archives

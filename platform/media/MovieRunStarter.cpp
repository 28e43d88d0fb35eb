#include "platform/media/MovieRunStarter.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace platform {

namespace {

class RunStarter {
 public:
  ~RunStarter() {
    {
      std::lock_guard lock(mutex_);
      quitting_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  void add(std::shared_ptr<MoviePlaybackRun> run) {
    {
      std::lock_guard lock(mutex_);
      waiting_.push_back(std::move(run));
      // The first run's hand-over makes the starter's own thread, once for the program.
      if (!thread_.joinable()) thread_ = std::thread([this] { startInTurn(); });
    }
    changed_.notify_all();
  }

 private:
  void startInTurn() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return quitting_ || !waiting_.empty(); });
      if (waiting_.empty()) return;
      std::shared_ptr<MoviePlaybackRun> run = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      run->start();
      // A run ended meanwhile may have no other owner left: it barely began, and ends here.
      run.reset();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<MoviePlaybackRun>> waiting_;
  bool quitting_ = false;
  std::thread thread_;
};

RunStarter& runStarter() {
  static RunStarter made;
  return made;
}

}  // namespace

void MovieRunStarter::start(std::shared_ptr<MoviePlaybackRun> run) { runStarter().add(std::move(run)); }

}  // namespace platform

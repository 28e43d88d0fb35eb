#include "platform/foundation/FinishingDecoders.h"

#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// A program that never asked waits here at its very end, as the last resort. The threads that
// wait for the decoders are made by a thread of the list's own: making a thread can hold its
// maker for milliseconds on a busy machine, longer than the main thread may be held.
class FinishingList {
 public:
  ~FinishingList() {
    {
      std::lock_guard lock(mutex_);
      quitting_ = true;
    }
    changed_.notify_all();
    if (maker_.joinable()) maker_.join();
  }

  void add(std::shared_ptr<void> decoder, std::function<void()> join) {
    {
      std::lock_guard lock(mutex_);
      handed_.push_back({std::move(decoder), std::move(join)});
      ++unreleased_;
      if (!maker_.joinable()) maker_ = std::thread([this] { makeThreads(); });
    }
    changed_.notify_all();
  }

  void waitForAll() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return unreleased_ == 0; });
  }

 private:
  struct Handed {
    std::shared_ptr<void> decoder;
    std::function<void()> join;
  };
  struct Finishing {
    std::thread thread;
    bool done = false;
  };

  void makeThreads() {
    std::unique_lock lock(mutex_);
    while (true) {
      changed_.wait(lock, [this] { return quitting_ || !handed_.empty() || doneCount_ > 0; });
      // Those that have finished are joined, so that they do not pile up.
      std::list<Finishing> ended;
      for (auto it = finishing_.begin(); it != finishing_.end();) {
        auto next = std::next(it);
        if (it->done) ended.splice(ended.end(), finishing_, it);
        it = next;
      }
      doneCount_ = 0;
      const bool quit = quitting_ && handed_.empty();
      std::deque<Handed> handed = std::move(handed_);
      handed_.clear();
      lock.unlock();
      for (Finishing& finished : ended) finished.thread.join();
      if (!ended.empty()) {
        // Counted as released only once its thread is gone too, so that a wait for all of them
        // leaves no thread of theirs behind.
        {
          std::lock_guard released(mutex_);
          unreleased_ -= static_cast<int>(ended.size());
        }
        changed_.notify_all();
      }
      if (quit) break;
      for (Handed& one : handed) start(one);
      lock.lock();
    }
    lock.lock();
    std::list<Finishing> left = std::move(finishing_);
    lock.unlock();
    for (Finishing& finishing : left) finishing.thread.join();
  }

  // Maker thread only; its entry in the list is made under the lock, its thread outside it.
  void start(Handed& one) {
    Finishing* finishing = nullptr;
    {
      std::lock_guard lock(mutex_);
      finishing = &finishing_.emplace_back();
    }
    finishing->thread =
        std::thread([this, finishing, decoder = std::move(one.decoder), join = std::move(one.join)]() mutable {
          join();
          join = nullptr;
          decoder.reset();
          {
            std::lock_guard lock(mutex_);
            finishing->done = true;
            ++doneCount_;
          }
          changed_.notify_all();
        });
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Handed> handed_;
  std::list<Finishing> finishing_;
  int doneCount_ = 0;
  int unreleased_ = 0;
  bool quitting_ = false;
  std::thread maker_;
};

FinishingList& finishingList() {
  static FinishingList list;
  return list;
}

}  // namespace

void FinishingDecoders::finish(std::shared_ptr<void> decoder, std::function<void()> join) {
  finishingList().add(std::move(decoder), std::move(join));
}

void FinishingDecoders::waitForAll() { finishingList().waitForAll(); }

}  // namespace platform

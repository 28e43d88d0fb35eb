#include "platform/foundation/FinishingDecoders.h"

#include <atomic>
#include <list>
#include <thread>

namespace platform {

namespace {

struct Finishing {
  std::thread thread;
  std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

// A program that never asked waits here at its very end, as the last resort.
class FinishingList {
 public:
  ~FinishingList() { joinAll(); }

  void add(std::shared_ptr<void> decoder, std::function<void()> join) {
    // Those that have finished are joined first, so that they do not pile up.
    for (auto it = list_.begin(); it != list_.end();) {
      if (!it->done->load()) {
        ++it;
        continue;
      }
      it->thread.join();
      it = list_.erase(it);
    }
    Finishing& finishing = list_.emplace_back();
    finishing.thread = std::thread([decoder = std::move(decoder), join = std::move(join), done = finishing.done]() mutable {
      join();
      join = nullptr;
      decoder.reset();
      done->store(true);
    });
  }

  void joinAll() {
    for (auto& finishing : list_) finishing.thread.join();
    list_.clear();
  }

 private:
  std::list<Finishing> list_;
};

FinishingList& finishingList() {
  static FinishingList list;
  return list;
}

}  // namespace

void FinishingDecoders::finish(std::shared_ptr<void> decoder, std::function<void()> join) {
  finishingList().add(std::move(decoder), std::move(join));
}

void FinishingDecoders::waitForAll() { finishingList().joinAll(); }

}  // namespace platform

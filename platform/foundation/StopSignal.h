#pragma once
// A stop flag that worker threads test between steps and pace themselves on. sleepFor() waits
// by platform::Clock, so under a test's manual clock a pause lasts until the test advances the
// clock; raise() ends every such wait at once, so stopping a worker never waits for the clock.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/foundation/Clock.h"

namespace platform {

class StopSignal {
 public:
  explicit StopSignal(bool raised = false) : raised_(raised) {}
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // Sets the flag and wakes every sleeper.
  void raise();
  void clear() { raised_.store(false); }
  bool isRaised() const { return raised_.load(); }
  // Waits `d` by the process clock; answers false when the signal is or becomes raised.
  bool sleepFor(Duration d);

 private:
  std::atomic<bool> raised_;
  std::mutex mutex_;
  std::condition_variable changed_;
};

}  // namespace platform

#pragma once
// Holds a process still (SIGSTOP) until resumed, or for at most `longest`, so that a wait for
// that process shows as a wait of that length instead of hanging the test.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/foundation/TimerHandle.h"
#include "tests/support/Patience.h"

namespace testsupport {

class HeldProcess {
 public:
  HeldProcess(int pid, std::chrono::seconds longest);
  ~HeldProcess() { resume(); }
  HeldProcess(const HeldProcess&) = delete;
  HeldProcess& operator=(const HeldProcess&) = delete;
  void resume();

 private:
  int pid_;
  std::mutex mutex_;
  std::condition_variable resumed_;
  bool resume_ = false;
  std::thread watchdog_;
};

// What a test accepts as the longest turn of the run loop while it watches: far above a turn's
// own time even on a loaded two-core machine, far below the 10 s that a call waiting for a held
// engine takes to give up. A sanitizer makes a turn's own work as many times longer as it slows
// the program, and the bound with it: there only waits that add up show, and the plain build is
// the one that catches a single call waiting for its 10 s.
inline constexpr std::chrono::seconds kLongestTurn = std::chrono::seconds(5) * kSlowdown;

// The longest time between two turns of the main run loop while it is watched, seen by a timer
// that wants to fire every 10 ms.
class RunLoopGaps {
 public:
  RunLoopGaps();
  RunLoopGaps(const RunLoopGaps&) = delete;
  RunLoopGaps& operator=(const RunLoopGaps&) = delete;
  // Counts the time since the last tick too, for a loop that has not turned since.
  std::chrono::steady_clock::duration longest() const;

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration longest_{};
  platform::TimerHandle timer_;
};

}  // namespace testsupport

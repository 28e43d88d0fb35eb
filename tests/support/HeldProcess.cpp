/*
 * Freezes a process with a signal while a watchdog thread waits to continue it, and separately
 * measures main run loop stalls with a repeating timer.
 */
#include "tests/support/HeldProcess.h"

#include <signal.h>

namespace testsupport {

HeldProcess::HeldProcess(int pid, std::chrono::seconds longest) : pid_(pid) {
  ::kill(pid_, SIGSTOP);
  watchdog_ = std::thread([this, longest] {
    std::unique_lock lock(mutex_);
    // The predicate catches a resume() made before this wait began and ignores spurious wake-ups.
    resumed_.wait_for(lock, longest, [this] { return resume_; });
    ::kill(pid_, SIGCONT);
  });
}

void HeldProcess::resume() {
  {
    std::lock_guard lock(mutex_);
    resume_ = true;
  }
  resumed_.notify_all();
  // After the join SIGCONT has been sent; a second call finds nothing to join.
  if (watchdog_.joinable()) watchdog_.join();
}

RunLoopGaps::RunLoopGaps() {
  timer_.start(0.01, true, [this] {
    auto now = std::chrono::steady_clock::now();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  });
}

std::chrono::steady_clock::duration RunLoopGaps::longest() const {
  return std::max(longest_, std::chrono::steady_clock::now() - last_);
}

}  // namespace testsupport

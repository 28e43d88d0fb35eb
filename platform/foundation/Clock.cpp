/*
 * Reads time from the system clocks or, while a ManualClock lives, from an atomic tick count
 * shared by every thread. Its constructor freezes both times at their real readings, and advance()
 * hands the new time to the main run loop. setManualNow stores a time and wakes the threads
 * blocked in sleepUntil.
 */
#include "platform/foundation/Clock.h"

#include <atomic>
#include <thread>

#include "platform/foundation/RunLoop.h"

namespace platform {
namespace {
std::atomic<bool> manualInstalled{false};
std::atomic<TimePoint::rep> manualTicks{0};
WallTime manualWallBase;
TimePoint manualSteadyBase;
std::mutex manualMutex;
std::condition_variable manualChanged;

TimePoint manualNow() { return TimePoint(Duration(manualTicks.load())); }
}  // namespace

namespace detail {
void setManualNow(TimePoint t) {
  {
    // The ticks are atomic, yet the lock is needed: a store between a sleeper's check and its wait
    // would lose the wake-up.
    std::lock_guard lock(manualMutex);
    manualTicks = t.time_since_epoch().count();
  }
  manualChanged.notify_all();
}
}  // namespace detail

TimePoint Clock::now() { return manualInstalled ? manualNow() : std::chrono::steady_clock::now(); }

WallTime Clock::wallNow() {
  if (!manualInstalled) return std::chrono::system_clock::now();
  // With a steady base of 100 s and ticks at 130 s, this answers the wall base plus 30 s.
  return manualWallBase + std::chrono::duration_cast<WallTime::duration>(manualNow() - manualSteadyBase);
}

double Clock::wallSeconds() { return std::chrono::duration<double>(wallNow().time_since_epoch()).count(); }

bool Clock::isManual() { return manualInstalled; }

void Clock::sleepUntil(TimePoint deadline) {
  if (!manualInstalled) {
    std::this_thread::sleep_until(deadline);
    return;
  }
  std::unique_lock lock(manualMutex);
  manualChanged.wait(lock, [&] { return !manualInstalled || manualNow() >= deadline; });
}

ManualClock::ManualClock() {
  manualSteadyBase = std::chrono::steady_clock::now();
  manualWallBase = std::chrono::system_clock::now();
  manualTicks = manualSteadyBase.time_since_epoch().count();
  // Set last, so that a thread that sees it also sees the bases and ticks.
  manualInstalled = true;
}

ManualClock::~ManualClock() {
  {
    std::lock_guard lock(manualMutex);
    manualInstalled = false;
  }
  manualChanged.notify_all();
}

void ManualClock::advance(Duration d) { RunLoop::main().advanceManualClock(now() + d); }

TimePoint ManualClock::now() const { return manualNow(); }

}  // namespace platform

#pragma once
// The process's clock. Everything that measures time (run loop timers, delayed performs,
// decoders and audio sinks that pace themselves) reads it here, so that a test can install a
// manual clock and advance it: a 30 s time-out then happens in microseconds.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

inline Duration seconds(double s) { return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s)); }
inline double toSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }

class Clock {
 public:
  // Monotonic time: real, or the manual clock's while one is installed.
  static TimePoint now();
  // Calendar time (cookie expiry, dates); moves with the manual clock too.
  static WallTime wallNow();
  // Seconds since 1 January 1970, as a double.
  static double wallSeconds();
  static bool isManual();
  // Blocks the calling thread until `deadline` by this clock. Under the manual clock the wait
  // ends when the test advances past the deadline (or `wake` is called).
  static void sleepUntil(TimePoint deadline);
  static void sleepFor(Duration d) { sleepUntil(now() + d); }
  // Waits on `cv` until `pred` holds or `deadline` passes by this clock; answers `pred()`.
  template <class Pred>
  static bool waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, TimePoint deadline, Pred pred);
};

// Installed by tests: while an instance lives, Clock::now() is frozen until advance().
// advance() also fires the main run loop's timers that fall due, in time order.
class ManualClock {
 public:
  ManualClock();
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  void advance(Duration d);
  void advanceSeconds(double s) { advance(seconds(s)); }
  TimePoint now() const;
};

template <class Pred>
bool Clock::waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, TimePoint deadline, Pred pred) {
  if (!isManual()) {
    return cv.wait_until(lock, deadline, pred);
  }
  while (!pred()) {
    if (now() >= deadline) return pred();
    cv.wait_for(lock, std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace platform

#pragma once
// A timer of the main run loop that its owner holds by value. start() schedules it (replacing
// any earlier schedule), restart() counts the same interval again from now, stop() cancels it;
// destroying the handle stops it, so a callback never runs for an owner that is gone. Any of
// them may be called from inside the callback. Main thread only.
#include <functional>
#include <memory>

#include "platform/foundation/Clock.h"

namespace platform {

class Timer;

class TimerHandle {
 public:
  using Callback = std::function<void()>;

  TimerHandle() = default;
  ~TimerHandle();
  TimerHandle(const TimerHandle&) = delete;
  TimerHandle& operator=(const TimerHandle&) = delete;

  void start(Duration interval, bool repeats, Callback callback);
  void start(double seconds, bool repeats, Callback callback) {
    start(platform::seconds(seconds), repeats, std::move(callback));
  }
  // Schedules the last started timer again from now; does nothing if none was started.
  void restart();
  void stop();

  // True while the timer is scheduled (a one-shot timer stops once it has fired).
  bool isActive() const;
  Duration interval() const { return interval_; }
  TimePoint fireDate() const;

 private:
  std::shared_ptr<Timer> timer_;
  std::shared_ptr<Callback> callback_;
  Duration interval_{};
  bool repeats_ = false;
};

}  // namespace platform

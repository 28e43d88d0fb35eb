#pragma once
// The main run loop: Boost.Asio's io_context for I/O and posted work, plus timers kept by the
// loop itself against platform::Clock, so that a manual clock drives them in tests.
#include <functional>
#include <memory>
#include <thread>

#include "platform/foundation/Clock.h"

// Only a reference crosses this header: code that does I/O on the loop includes Boost.Asio
// itself, and the many files that only post work or keep timers are spared its parsing.
namespace boost::asio {
class io_context;
}

namespace platform {

class RunLoop;

// A scheduled timer. The loop keeps it alive while it is valid; invalidate() (also from inside
// its own callback) stops it for good.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Callback = std::function<void(Timer&)>;

  void invalidate();
  bool isValid() const { return valid_; }
  bool repeats() const { return repeats_; }
  Duration interval() const { return interval_; }
  TimePoint fireDate() const { return due_; }

 private:
  friend class RunLoop;
  Timer(RunLoop& loop, Duration interval, bool repeats, Callback callback);

  RunLoop& loop_;
  Duration interval_;
  bool repeats_;
  Callback callback_;
  TimePoint due_{};
  bool valid_ = true;
  std::uint64_t sequence_ = 0;
};

class RunLoop {
 public:
  // The process's main run loop; the thread that first asks for it is the main thread.
  static RunLoop& main();
  static bool isMainThread();

  boost::asio::io_context& context() { return *context_; }

  // Runs until stop(); stop() may be called from any thread.
  void run();
  void stop();
  // Runs for `d` of real time (timers by the installed clock), then returns.
  void runFor(Duration d);
  // Runs until `predicate` holds or `timeout` of real time passes; answers the predicate.
  bool runUntil(const std::function<bool()>& predicate, Duration timeout = std::chrono::seconds(10));
  // Runs whatever is ready now (posted work, completed I/O, due timers) without waiting.
  void poll();

  // Work for the main thread from any thread, without waiting.
  void performOnMainThread(std::function<void()> work);

  // Timers: `scheduleTimer` starts counting now. Keep the handle to invalidate it.
  std::shared_ptr<Timer> scheduleTimer(Duration interval, bool repeats, Timer::Callback callback);
  std::shared_ptr<Timer> scheduleTimer(double seconds, bool repeats, Timer::Callback callback) {
    return scheduleTimer(platform::seconds(seconds), repeats, std::move(callback));
  }
  // Perform after a delay; invalidate the answer to cancel it.
  std::shared_ptr<Timer> performAfterDelay(double seconds, std::function<void()> work);

  // Used by ManualClock::advance: fires due timers in time order up to `target`.
  void advanceManualClock(TimePoint target);

 private:
  friend class Timer;
  RunLoop();
  ~RunLoop();
  void schedule(const std::shared_ptr<Timer>& timer);
  void unschedule(Timer& timer);
  // Posts a pass that fires the timers due by now, behind the work already posted.
  void postPass();
  bool fireDueTimers(TimePoint upTo);
  void armWakeup();
  TimePoint nextDue() const;

  struct Impl;
  std::unique_ptr<boost::asio::io_context> context_;
  std::unique_ptr<Impl> impl_;
  std::thread::id mainThread_;
};

}  // namespace platform

#include "platform/foundation/TimerHandle.h"

#include "platform/foundation/RunLoop.h"

namespace platform {

TimerHandle::~TimerHandle() { stop(); }

void TimerHandle::start(Duration interval, bool repeats, Callback callback) {
  callback_ = std::make_shared<Callback>(std::move(callback));
  interval_ = interval;
  repeats_ = repeats;
  restart();
}

void TimerHandle::restart() {
  if (!callback_) return;
  stop();
  // The timer shares the callback, so a callback that restarts or replaces its own timer keeps
  // running on a live function object.
  timer_ = RunLoop::main().scheduleTimer(interval_, repeats_, [callback = callback_](Timer&) { (*callback)(); });
}

void TimerHandle::stop() {
  if (!timer_) return;
  timer_->invalidate();
  timer_.reset();
}

bool TimerHandle::isActive() const { return timer_ && timer_->isValid(); }

TimePoint TimerHandle::fireDate() const { return timer_ ? timer_->fireDate() : TimePoint{}; }

}  // namespace platform

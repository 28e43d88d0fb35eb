#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <map>
#include <mutex>
#include <utility>

namespace platform {

namespace detail {
void setManualNow(TimePoint t);
}

namespace {
// A repeating timer needs some interval, or a manual advance would never end.
constexpr Duration minimumRepeatInterval = std::chrono::microseconds(100);
}  // namespace

struct RunLoop::Impl {
  explicit Impl(boost::asio::io_context& context) : wakeup(context), guard(context.get_executor()) {}

  std::mutex mutex;
  std::map<std::pair<TimePoint, std::uint64_t>, std::shared_ptr<Timer>> queue;
  std::uint64_t nextSequence = 0;
  boost::asio::steady_timer wakeup;
  // The due time the wakeup waits for (max: it waits for nothing), so that a pass that leaves
  // the next due time as it was does not set the timer again: setting it costs a system call
  // and completes the pending wait as cancelled, one more turn of the loop.
  TimePoint wakeupDue = TimePoint::max();
  // Whether armWakeup is firing timers, on the main thread: a timer set meanwhile there is
  // waited for when the pass ends, without a pass of its own.
  bool firing = false;
  // The latest due time the next pass may fire: the time a posted pass was posted, or the due
  // time a wakeup waited for (see postPass and armWakeup); no bound for any other pass.
  TimePoint passUpTo = TimePoint::max();
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard;
};

Timer::Timer(RunLoop& loop, Duration interval, bool repeats, Callback callback)
    : loop_(loop), interval_(interval), repeats_(repeats), callback_(std::move(callback)) {
  if (repeats_ && interval_ < minimumRepeatInterval) interval_ = minimumRepeatInterval;
}

void Timer::invalidate() {
  if (!valid_) return;
  valid_ = false;
  loop_.unschedule(*this);
}

RunLoop::RunLoop()
    : context_(std::make_unique<boost::asio::io_context>()),
      impl_(std::make_unique<Impl>(*context_)),
      mainThread_(std::this_thread::get_id()) {}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
  static RunLoop* loop = new RunLoop();  // lives as long as the process
  return *loop;
}

bool RunLoop::isMainThread() { return std::this_thread::get_id() == main().mainThread_; }

void RunLoop::run() {
  context_->restart();
  postPass();
  context_->run();
}

void RunLoop::stop() { context_->stop(); }

void RunLoop::runFor(Duration d) {
  auto deadline = std::chrono::steady_clock::now() + d;
  runUntil([&] { return std::chrono::steady_clock::now() >= deadline; }, d + std::chrono::seconds(1));
}

bool RunLoop::runUntil(const std::function<bool()>& predicate, Duration timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  if (context_->stopped()) context_->restart();
  postPass();
  while (!predicate()) {
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return predicate();
    auto slice = std::min<std::chrono::steady_clock::duration>(deadline - now, std::chrono::milliseconds(20));
    context_->run_one_for(slice);
    if (context_->stopped()) context_->restart();
  }
  return true;
}

void RunLoop::poll() {
  if (context_->stopped()) context_->restart();
  postPass();
  context_->poll();
}

void RunLoop::performOnMainThread(std::function<void()> work) { boost::asio::post(*context_, std::move(work)); }

std::shared_ptr<Timer> RunLoop::scheduleTimer(Duration interval, bool repeats, Timer::Callback callback) {
  std::shared_ptr<Timer> timer(new Timer(*this, interval, repeats, std::move(callback)));
  timer->due_ = Clock::now() + timer->interval_;
  schedule(timer);
  return timer;
}

std::shared_ptr<Timer> RunLoop::performAfterDelay(double delaySeconds, std::function<void()> work) {
  return scheduleTimer(delaySeconds, false, [work = std::move(work)](Timer&) { work(); });
}

void RunLoop::schedule(const std::shared_ptr<Timer>& timer) {
  {
    std::lock_guard lock(impl_->mutex);
    timer->sequence_ = ++impl_->nextSequence;
    impl_->queue.emplace(std::make_pair(timer->due_, timer->sequence_), timer);
  }
  if (isMainThread() && impl_->firing) return;
  postPass();
}

void RunLoop::postPass() {
  if (Clock::isManual()) return;
  // The pass fires only what was due when it was posted: a main thread held up past a timer's
  // due time (in posted work, or before the loop ran at all, as a program starting up) runs the
  // work posted before then (a reply that came in time) ahead of the timer.
  boost::asio::post(*context_, [this, postedAt = Clock::now()] {
    impl_->passUpTo = postedAt;
    armWakeup();
  });
}

void RunLoop::unschedule(Timer& timer) {
  std::lock_guard lock(impl_->mutex);
  impl_->queue.erase(std::make_pair(timer.due_, timer.sequence_));
}

TimePoint RunLoop::nextDue() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->queue.empty() ? TimePoint::max() : impl_->queue.begin()->first.first;
}

bool RunLoop::fireDueTimers(TimePoint upTo) {
  std::shared_ptr<Timer> timer;
  {
    std::lock_guard lock(impl_->mutex);
    if (impl_->queue.empty() || impl_->queue.begin()->first.first > upTo) return false;
    timer = impl_->queue.begin()->second;
    impl_->queue.erase(impl_->queue.begin());
  }
  if (!timer->valid_) return true;
  if (Clock::isManual() && timer->due_ > Clock::now()) detail::setManualNow(timer->due_);
  if (timer->repeats_) {
    auto now = Clock::now();
    timer->due_ += timer->interval_;
    if (timer->due_ <= now && !Clock::isManual()) timer->due_ = now + timer->interval_;
    schedule(timer);
  } else {
    timer->valid_ = false;
  }
  timer->callback_(*timer);
  return true;
}

void RunLoop::armWakeup() {
  if (Clock::isManual()) return;
  // Only the timers due when this pass begins (and by its bound) fire in it. A timer that its own
  // callback sets again for "now" (a display running late) waits for the next pass, so posted
  // work and the caller's own checks run in between instead of starving behind it. A timer due
  // past the bound is left to the wakeup, which comes after the work already posted.
  const TimePoint now = std::min(Clock::now(), std::exchange(impl_->passUpTo, TimePoint::max()));
  const bool nested = std::exchange(impl_->firing, true);  // a callback may run the loop itself
  while (fireDueTimers(now)) {
  }
  impl_->firing = nested;
  auto due = nextDue();
  // A timer due already (one that a callback of this pass set for now, as a screen that redraws
  // at once does) gets a pass of its own behind the posted work: cheaper than setting the wakeup
  // for it, which costs a system call, a turn for the wait it cancels, and another system call
  // to set it back for the timer after. Not while the wakeup waits for a time already past: it
  // would come first and fire the timer ahead of the posted work, so it is set again below.
  const TimePoint current = Clock::now();
  if (due <= current && impl_->wakeupDue > current) {
    postPass();
    return;
  }
  if (due == impl_->wakeupDue) return;
  impl_->wakeupDue = due;
  if (due == TimePoint::max()) {
    impl_->wakeup.cancel();
    return;
  }
  impl_->wakeup.expires_at(due);
  // The wakeup's pass fires only what it waited for: its completion may have been queued before
  // the main thread was held up, and a timer that fell due during that hold-up then waits for the
  // next wakeup, behind the work posted meanwhile.
  impl_->wakeup.async_wait([this, due](const boost::system::error_code& error) {
    if (error) return;
    impl_->wakeupDue = TimePoint::max();
    impl_->passUpTo = due;
    armWakeup();
  });
}

void RunLoop::advanceManualClock(TimePoint target) {
  if (context_->stopped()) context_->restart();
  context_->poll();
  while (fireDueTimers(target)) {
    context_->poll();
  }
  if (Clock::now() < target) detail::setManualNow(target);
  context_->poll();
}

}  // namespace platform

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/ConditionLock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/ClockSteps.h"
#include "tests/support/Patience.h"

using namespace platform;

TEST(RunLoop, TimersFireInTimeOrderOnTheManualClock) {
  ManualClock clock;
  auto& loop = RunLoop::main();
  std::vector<std::string> fired;
  auto late = loop.scheduleTimer(30.0, false, [&](Timer&) { fired.push_back("30s"); });
  auto early = loop.scheduleTimer(1.0, false, [&](Timer&) { fired.push_back("1s"); });
  auto repeating = loop.scheduleTimer(10.0, true, [&](Timer&) { fired.push_back("tick"); });

  clock.advanceSeconds(29.0);
  EXPECT_EQ(fired, (std::vector<std::string>{"1s", "tick", "tick"}));
  EXPECT_TRUE(late->isValid());
  clock.advanceSeconds(1.0);
  EXPECT_EQ(fired, (std::vector<std::string>{"1s", "tick", "tick", "30s", "tick"}));
  EXPECT_FALSE(late->isValid());
  repeating->invalidate();
}

TEST(RunLoop, TimerCallbackSeesTheClockAtItsFireDate) {
  ManualClock clock;
  auto start = Clock::now();
  Duration seen{};
  auto t = RunLoop::main().scheduleTimer(5.0, false, [&](Timer&) { seen = Clock::now() - start; });
  clock.advanceSeconds(60.0);
  EXPECT_EQ(seen, seconds(5.0));
}

TEST(RunLoop, RepeatingTimerInvalidatedFromItsOwnCallbackStops) {
  ManualClock clock;
  int count = 0;
  auto t = RunLoop::main().scheduleTimer(1.0, true, [&](Timer& self) {
    if (++count == 3) self.invalidate();
  });
  clock.advanceSeconds(10.0);
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(t->isValid());
}

TEST(RunLoop, PerformAfterDelayCanBeCancelled) {
  ManualClock clock;
  bool kept = false, cancelled = false;
  auto keep = RunLoop::main().performAfterDelay(2.0, [&] { kept = true; });
  auto cancel = RunLoop::main().performAfterDelay(2.0, [&] { cancelled = true; });
  cancel->invalidate();
  clock.advanceSeconds(2.0);
  EXPECT_TRUE(kept);
  EXPECT_FALSE(cancelled);
}

TEST(RunLoop, WorkPostedFromAnotherThreadRunsOnTheMainThread) {
  auto& loop = RunLoop::main();
  std::atomic<bool> ranOnMain{false}, done{false};
  std::thread worker([&] {
    EXPECT_FALSE(RunLoop::isMainThread());
    loop.performOnMainThread([&] {
      ranOnMain = RunLoop::isMainThread();
      done = true;
    });
  });
  EXPECT_TRUE(loop.runUntil([&] { return done.load(); }, testsupport::kPatience));
  worker.join();
  EXPECT_TRUE(ranOnMain);
}

TEST(RunLoop, RealTimersFireWhileRunning) {
  auto& loop = RunLoop::main();
  int count = 0;
  auto t = loop.scheduleTimer(0.01, true, [&](Timer&) { ++count; });
  EXPECT_TRUE(loop.runUntil([&] { return count >= 3; }, testsupport::kPatience));
  t->invalidate();
}

TEST(RunLoop, RealTimersFireWhereverTheyWereSet) {
  // The loop waits for the earliest timer and sets its wakeup again only when that changes:
  // each of these timers still fires, the later ones with an earlier timer already waited for.
  auto& loop = RunLoop::main();
  std::atomic<int> fired = 0;
  auto keepAlive = loop.scheduleTimer(60.0, false, [](Timer&) {});  // waited for throughout
  loop.scheduleTimer(0.01, false, [&](Timer&) {
    ++fired;
    loop.scheduleTimer(0.01, false, [&](Timer&) { ++fired; });  // from a timer's callback
  });
  std::thread worker([&] { loop.scheduleTimer(0.02, false, [&](Timer&) { ++fired; }); });  // from another thread
  worker.join();
  auto stopped = loop.scheduleTimer(0.01, false, [&](Timer&) { fired += 100; });
  stopped->invalidate();  // never fires
  EXPECT_TRUE(loop.runUntil([&] { return fired == 3; }, testsupport::kPatience)) << fired;
  keepAlive->invalidate();
}

TEST(RunLoop, ATimerSetAgainForNowDoesNotStarveOtherWork) {
  // A chain of timers, each set by the one before for "now", as a display that runs late
  // does; work posted meanwhile runs between two of them, not after the whole chain.
  auto& loop = RunLoop::main();
  constexpr int kChain = 1000;
  int fired = 0;
  std::optional<int> firedWhenPostedWorkRan;
  std::function<void(Timer&)> rearm = [&](Timer&) {
    if (++fired < kChain) loop.scheduleTimer(Duration::zero(), false, rearm);
  };
  loop.scheduleTimer(Duration::zero(), false, rearm);
  loop.performOnMainThread([&] { firedWhenPostedWorkRan = fired; });
  ASSERT_TRUE(
      loop.runUntil([&] { return firedWhenPostedWorkRan.has_value() && fired == kChain; }, testsupport::kPatience));
  EXPECT_LT(*firedWhenPostedWorkRan, kChain);
}

// Where the main thread is held up past a time-out's due time, with a reply already posted:
// in work posted ahead of the reply, or before the loop runs at all (a program starting up);
// and how the loop is then run.
struct HeldUpCase {
  const char* name;
  bool beforeTheLoopRuns;
  bool untilStopped;  // run() until stop(), else runUntil()
};
std::ostream& operator<<(std::ostream& out, const HeldUpCase& c) { return out << c.name; }

class RunLoopHeldUp : public testing::TestWithParam<HeldUpCase> {};

TEST_P(RunLoopHeldUp, WorkPostedBeforeATimerFellDueRunsBeforeIt) {
  // The reply runs first, as it came first, and the time-out after it.
  auto& loop = RunLoop::main();
  std::vector<std::string> order;
  auto note = [&](const char* what) {
    order.push_back(what);
    if (order.size() == 2) loop.stop();
  };
  std::shared_ptr<Timer> timeout;
  auto holdUp = [&] { ASSERT_TRUE(testsupport::waitUntil([&] { return Clock::now() >= timeout->fireDate(); })); };
  if (!GetParam().beforeTheLoopRuns) loop.performOnMainThread(holdUp);
  timeout = loop.scheduleTimer(3.0, false, [&](Timer&) { note("time-out"); });
  loop.performOnMainThread([&] { note("reply"); });
  ASSERT_LT(Clock::now(), timeout->fireDate()) << "the reply was posted after the time-out fell due";
  if (GetParam().beforeTheLoopRuns) holdUp();
  if (GetParam().untilStopped) loop.run();
  // After run() too: whatever it left is run here, while what it refers to is alive.
  ASSERT_TRUE(loop.runUntil([&] { return order.size() == 2; }, testsupport::kPatience));
  EXPECT_EQ(order, (std::vector<std::string>{"reply", "time-out"}));
}

INSTANTIATE_TEST_SUITE_P(EachHoldUp, RunLoopHeldUp,
                         testing::Values(HeldUpCase{"InPostedWorkThenRunUntil", false, false},
                                         HeldUpCase{"InPostedWorkThenRun", false, true},
                                         HeldUpCase{"BeforeTheLoopThenRunUntil", true, false},
                                         HeldUpCase{"BeforeTheLoopThenRun", true, true}),
                         [](const testing::TestParamInfo<HeldUpCase>& info) { return std::string(info.param.name); });

TEST(RunLoop, AWakeupThatCameBeforeAHoldUpFiresOnlyTheTimerItWaitedFor) {
  // The wakeup for an earlier timer has come when the main thread is held up in work queued
  // ahead of it; a reply posted during the hold-up runs before a time-out that fell due then.
  auto& loop = RunLoop::main();
  std::vector<std::string> order;
  auto timeout = loop.scheduleTimer(3.0, false, [&](Timer&) { order.push_back("time-out"); });
  auto earlier = loop.scheduleTimer(0.05, false, [&](Timer&) { order.push_back("earlier"); });
  loop.poll();  // the loop now waits for the earlier timer
  ASSERT_TRUE(testsupport::waitUntil([&] { return Clock::now() >= earlier->fireDate(); }));
  loop.performOnMainThread([&] {
    loop.performOnMainThread([&] { order.push_back("reply"); });
    ASSERT_LT(Clock::now(), timeout->fireDate()) << "the reply was posted after the time-out fell due";
    ASSERT_TRUE(testsupport::waitUntil([&] { return Clock::now() >= timeout->fireDate(); }));
  });
  ASSERT_TRUE(loop.runUntil([&] { return order.size() == 3; }, testsupport::kPatience));
  EXPECT_EQ(order, (std::vector<std::string>{"earlier", "reply", "time-out"}));
}

TEST(RunLoop, StopEndsRun) {
  auto& loop = RunLoop::main();
  auto t = loop.performAfterDelay(0.01, [&] { loop.stop(); });
  loop.run();
  EXPECT_FALSE(t->isValid());
}

TEST(ManualClock, SleepingWorkerWakesWhenTheClockPassesItsDeadline) {
  ManualClock clock;
  std::atomic<bool> woke{false};
  auto deadline = Clock::now() + seconds(10.0);
  std::thread worker([&] {
    Clock::sleepUntil(deadline);
    woke = true;
  });
  // The worker is asleep in its wait before the clock moves, and again after it has looked at the
  // clock that moved short of its deadline.
  ASSERT_TRUE(testsupport::waitUntil(testsupport::otherThreadsAsleep));
  clock.advanceSeconds(5.0);
  ASSERT_TRUE(testsupport::waitUntil(testsupport::otherThreadsAsleep));
  EXPECT_FALSE(woke);
  clock.advanceSeconds(5.0);
  worker.join();
  EXPECT_TRUE(woke);
}

TEST(ConditionLock, WaiterProceedsWhenTheConditionIsSet) {
  ConditionLock lock(1);
  std::thread worker([&] {
    lock.lock();
    lock.unlockWithCondition(0);
  });
  lock.lockWhenCondition(0);
  EXPECT_EQ(lock.condition(), 0);
  lock.unlock();
  worker.join();
}

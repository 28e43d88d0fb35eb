#include "platform/foundation/TimerHandle.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/foundation/RunLoop.h"

using namespace platform;

TEST(TimerHandle, StartRestartAndStopFollowTheClock) {
  ManualClock clock;
  int fired = 0;
  TimerHandle timer;
  timer.start(5.0, false, [&] { ++fired; });
  EXPECT_TRUE(timer.isActive());
  clock.advanceSeconds(4.0);
  timer.restart();  // counts 5 s again from here
  clock.advanceSeconds(4.0);
  EXPECT_EQ(fired, 0);
  clock.advanceSeconds(1.0);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer.isActive());

  timer.start(1.0, true, [&] { ++fired; });
  clock.advanceSeconds(3.0);
  EXPECT_EQ(fired, 4);
  timer.stop();
  clock.advanceSeconds(3.0);
  EXPECT_EQ(fired, 4);
  EXPECT_FALSE(timer.isActive());
}

TEST(TimerHandle, StartingAgainReplacesTheEarlierSchedule) {
  ManualClock clock;
  std::string fired;
  TimerHandle timer;
  timer.start(1.0, false, [&] { fired += "first"; });
  timer.start(2.0, false, [&] { fired += "second"; });
  clock.advanceSeconds(5.0);
  EXPECT_EQ(fired, "second");
}

TEST(TimerHandle, DestroyingTheHandleStopsTheTimer) {
  ManualClock clock;
  int fired = 0;
  {
    TimerHandle timer;
    timer.start(1.0, true, [&] { ++fired; });
  }
  clock.advanceSeconds(5.0);
  EXPECT_EQ(fired, 0);
}

TEST(TimerHandle, CallbackMayStopRestartOrDestroyItsOwnHandle) {
  ManualClock clock;
  int ticks = 0;
  TimerHandle stopping;
  stopping.start(1.0, true, [&] {
    if (++ticks == 2) stopping.stop();
  });
  clock.advanceSeconds(5.0);
  EXPECT_EQ(ticks, 2);

  int restarts = 0;
  TimerHandle restarting;
  restarting.start(1.0, false, [&] {
    if (++restarts < 3) restarting.restart();
  });
  clock.advanceSeconds(5.0);
  EXPECT_EQ(restarts, 3);

  // An owner that ends inside its own timer's callback.
  auto owner = std::make_unique<std::optional<TimerHandle>>(std::in_place);
  bool ran = false;
  (*owner)->start(1.0, false, [&] {
    owner.reset();
    ran = true;
  });
  clock.advanceSeconds(2.0);
  EXPECT_TRUE(ran);
  EXPECT_EQ(owner, nullptr);
}

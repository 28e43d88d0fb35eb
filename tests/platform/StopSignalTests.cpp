#include "platform/foundation/StopSignal.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/foundation/RunLoop.h"

using namespace platform;

namespace {

// Runs a ten-second sleep on its own thread; the future answers what sleepFor answered.
std::future<bool> sleepTenSeconds(StopSignal& signal) {
  return std::async(std::launch::async, [&signal] { return signal.sleepFor(seconds(10)); });
}

// Advances the clock ten seconds at a time until the sleep ends (the sleeper may start counting
// after the first advance); answers what it answered.
bool advancePast(ManualClock& clock, std::future<bool>& sleep) {
  while (sleep.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) clock.advanceSeconds(10);
  return sleep.get();
}

}  // namespace

TEST(StopSignal, ASleepLastsUntilTheManualClockPassesIt) {
  RunLoop::main();
  ManualClock clock;
  StopSignal signal;
  auto slept = sleepTenSeconds(signal);
  EXPECT_TRUE(advancePast(clock, slept));
}

TEST(StopSignal, RaisingEndsEverySleepWithoutTheClockMoving) {
  ManualClock clock;
  StopSignal signal;
  auto first = sleepTenSeconds(signal);
  auto second = sleepTenSeconds(signal);
  signal.raise();
  EXPECT_FALSE(first.get());
  EXPECT_FALSE(second.get());
  // Raised, a sleep ends at once; cleared, it waits for the clock again.
  EXPECT_FALSE(signal.sleepFor(seconds(10)));
  signal.clear();
  auto third = sleepTenSeconds(signal);
  EXPECT_TRUE(advancePast(clock, third));
}

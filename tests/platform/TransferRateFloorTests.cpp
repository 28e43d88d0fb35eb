#include <gtest/gtest.h>

#include "platform/net/TransferRateFloor.h"

using namespace platform;
using std::chrono::duration;
using std::chrono::milliseconds;

// The time allowed grows with the bytes moved, at the slowest rate for small bodies and at up to
// the fastest floor rate for large ones.
TEST(TransferRateFloor, TheAllowedTimeGrowsWithTheBodyAtARisingRate) {
  const RateFloorLimits limits{.grace = std::chrono::seconds(10),
                               .slowestBytesPerSecond = 1000,
                               .fastestBytesPerSecond = 100000,
                               .rampTime = std::chrono::seconds(10)};
  const std::pair<std::uint64_t, double> cases[] = {
      {0, 10},          // the grace alone
      {5000, 15},       // 1000 B/s
      {10000, 20},      // still the slowest rate: 10000 / 10 s is 1000 B/s
      {500000, 20},     // 50000 B/s
      {10000000, 110},  // capped at 100000 B/s
  };
  for (const auto& [moved, allowed] : cases) {
    EXPECT_NEAR(duration<double>(allowedTimeFor(moved, limits)).count(), allowed, 1e-6) << moved;
  }
}

TEST(TransferRateFloor, ATransferFallsBehindOnceItsDeadlinePasses) {
  TransferRateFloor floor;
  floor.restart({.grace = milliseconds(0), .slowestBytesPerSecond = 1000});
  EXPECT_FALSE(floor.keepsUp());
  floor.add(1000000);  // earns a long while
  EXPECT_TRUE(floor.keepsUp());
}

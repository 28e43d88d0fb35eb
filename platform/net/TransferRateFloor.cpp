/*
 * Turns the bytes moved so far into the total time allowed for them.
 */
#include "platform/net/TransferRateFloor.h"

#include <algorithm>

namespace platform {

std::chrono::steady_clock::duration allowedTimeFor(std::uint64_t moved, const RateFloorLimits& limits) {
  auto ramp = static_cast<std::uint64_t>(std::max<std::chrono::seconds::rep>(limits.rampTime.count(), 1));
  std::uint64_t slowest = std::max<std::uint64_t>(limits.slowestBytesPerSecond, 1);
  // With the default limits, 512 KiB sets 32 KiB/s, so 16 s on top of the 10 s grace. The inner
  // max keeps clamp's bounds in order.
  std::uint64_t rate = std::clamp(moved / ramp, slowest, std::max(limits.fastestBytesPerSecond, slowest));
  auto earned = std::chrono::duration<double>(static_cast<double>(moved) / static_cast<double>(rate));
  return limits.grace + std::chrono::duration_cast<std::chrono::steady_clock::duration>(earned);
}

}  // namespace platform

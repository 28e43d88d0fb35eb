/*
 * Meters received bytes by elapsed time: mayReceive tells whether tokens are left and received
 * takes them away, both crediting the time since the last refill first. A rate of 0 bypasses the
 * bucket.
 */
#include "platform/net/BandwidthLimit.h"

#include <algorithm>

namespace platform {
namespace {
// The bucket holds at most a quarter second of bytes: short bursts, steady average.
constexpr double kBurstSeconds = 0.25;
}  // namespace

BandwidthLimit& BandwidthLimit::shared() {
  static BandwidthLimit limit;
  return limit;
}

void BandwidthLimit::setBytesPerSecond(std::int64_t bytesPerSecond) {
  std::lock_guard lock(mutex_);
  rate_ = std::max<std::int64_t>(bytesPerSecond, 0);
  // A new rate starts with neither saved-up tokens nor old debt.
  tokens_ = 0;
  last_ = Clock::now();
}

std::int64_t BandwidthLimit::bytesPerSecond() const {
  std::lock_guard lock(mutex_);
  return rate_;
}

void BandwidthLimit::refill(Clock::time_point now) {
  if (now <= last_) return;
  double elapsed = std::chrono::duration<double>(now - last_).count();
  // At 1000 bytes per second, 0.1 s adds 100 tokens and the cap is 250; from -500, mayReceive
  // stays false for half a second.
  tokens_ = std::min(tokens_ + elapsed * static_cast<double>(rate_), static_cast<double>(rate_) * kBurstSeconds);
  last_ = now;
}

bool BandwidthLimit::mayReceive(Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (rate_ == 0) return true;
  refill(now);
  return tokens_ > 0;
}

void BandwidthLimit::received(std::int64_t bytes, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (rate_ == 0) return;
  refill(now);
  tokens_ -= static_cast<double>(bytes);
}

}  // namespace platform

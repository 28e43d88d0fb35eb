#pragma once
// The process-wide limit on received bytes per second, shared by all asynchronous transfers of
// the HTTP client: one token bucket that every transfer draws from, so two transfers together
// stay under the limit. Once set it stays until set again (0 turns it off). Thread-safe.
#include <chrono>
#include <cstdint>
#include <mutex>

namespace platform {

class BandwidthLimit {
 public:
  using Clock = std::chrono::steady_clock;

  static BandwidthLimit& shared();

  void setBytesPerSecond(std::int64_t bytesPerSecond);
  std::int64_t bytesPerSecond() const;
  // Whether a transfer may take in more bytes now; false while the bucket is empty.
  bool mayReceive(Clock::time_point now);
  // Bytes taken in; the bucket may go below zero by the last piece, which later waits pay for.
  void received(std::int64_t bytes, Clock::time_point now);

 private:
  void refill(Clock::time_point now);

  mutable std::mutex mutex_;
  std::int64_t rate_ = 0;
  double tokens_ = 0;
  Clock::time_point last_{};
};

}  // namespace platform

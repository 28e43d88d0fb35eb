#pragma once
// The slowest pace a body may move at. A transfer gets a grace time, then has to keep up an
// average rate that rises with the bytes it has moved: a small body may crawl at the slowest
// rate, a large one has to move at up to the fastest floor rate. A peer that trickles bytes to
// hold a connection falls behind however its bytes are spread over reads.
#include <chrono>
#include <cstdint>

namespace platform {

struct RateFloorLimits {
  std::chrono::milliseconds grace{10000};
  std::uint64_t slowestBytesPerSecond = 4 * 1024;
  std::uint64_t fastestBytesPerSecond = 64 * 1024;
  // The floor rate reaches `moved / rampTime`, between the slowest and the fastest.
  std::chrono::seconds rampTime{16};
};

// The time a transfer is allowed for its first `moved` bytes.
std::chrono::steady_clock::duration allowedTimeFor(std::uint64_t moved, const RateFloorLimits& limits);

class TransferRateFloor {
 public:
  using Clock = std::chrono::steady_clock;
  explicit TransferRateFloor(RateFloorLimits limits = {}) : limits_(limits) {}

  void restart(RateFloorLimits limits) {
    limits_ = limits;
    start_ = Clock::now();
    moved_ = 0;
  }
  void add(std::uint64_t bytes) { moved_ += bytes; }
  // The moment by which the transfer must have moved more than it has, or be cut off.
  Clock::time_point deadline() const { return start_ + allowedTimeFor(moved_, limits_); }
  bool keepsUp() const { return Clock::now() < deadline(); }

 private:
  RateFloorLimits limits_;
  Clock::time_point start_ = Clock::now();
  std::uint64_t moved_ = 0;
};

}  // namespace platform

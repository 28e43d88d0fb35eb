#include "platform/audio/ClockPacedOutput.h"

#include <algorithm>

namespace platform {

bool ClockPacedOutput::play(std::span<const std::int16_t> interleaved) {
  std::unique_lock lock(mutex_);
  if (interrupted_) return false;
  record(interleaved);
  auto frames = interleaved.size() / static_cast<std::size_t>(format_.channels);
  // A gap (nothing to play for a while) is silence: playing resumes from now.
  playedUntil_ = std::max(playedUntil_, Clock::now()) + seconds(static_cast<double>(frames) / format_.sampleRate);
  Clock::waitUntil(changed_, lock, playedUntil_, [&] { return interrupted_; });
  return !interrupted_;
}

void ClockPacedOutput::interrupt() {
  std::lock_guard lock(mutex_);
  interrupted_ = true;
  // What was not played is gone: the next sound starts when it is handed in.
  playedUntil_ = TimePoint{};
  changed_.notify_all();
}

void ClockPacedOutput::resume() {
  std::lock_guard lock(mutex_);
  interrupted_ = false;
}

}  // namespace platform

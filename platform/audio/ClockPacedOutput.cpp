/*
 * Turns sample counts into clock deadlines; play() sleeps until its deadline or until interrupt()
 * sets the flag, both guarded by one mutex.
 */
#include "platform/audio/ClockPacedOutput.h"

namespace platform {

bool ClockPacedOutput::play(std::span<const std::int16_t> interleaved) {
  std::unique_lock lock(mutex_);
  if (interrupted_) return false;
  record(interleaved);
  auto frames = interleaved.size() / static_cast<std::size_t>(format_.channels);
  // Two 441-frame pieces at 44100 Hz end 10 and 20 ms after the first began, even if the second
  // arrives at 13 ms.
  auto end = playedUntil_.value_or(Clock::now()) + seconds(static_cast<double>(frames) / format_.sampleRate);
  playedUntil_ = end;
  Clock::waitUntil(changed_, lock, end, [&] { return interrupted_; });
  return !interrupted_;
}

void ClockPacedOutput::interrupt() {
  std::lock_guard lock(mutex_);
  interrupted_ = true;
  // What was not played is gone: the next sound starts when it is handed in.
  playedUntil_.reset();
  changed_.notify_all();
}

void ClockPacedOutput::ranDry() {
  std::lock_guard lock(mutex_);
  playedUntil_.reset();
}

void ClockPacedOutput::resume() {
  std::lock_guard lock(mutex_);
  interrupted_ = false;
}

}  // namespace platform

#pragma once
// An output that plays nothing itself but takes as long as the sound lasts by platform::Clock:
// play() returns when the clock reaches the end of the samples handed in so far. Sound handed in
// without a break plays on one timeline: a piece that comes late (the clock jumped, the thread
// was slow) is due at once, as a device catches up. After ranDry() or interrupt() the timeline
// starts again at the next piece. Under a manual clock a test decides exactly what has played.
#include <condition_variable>
#include <mutex>
#include <optional>

#include "platform/audio/AudioSink.h"
#include "platform/foundation/Clock.h"

namespace platform {

class ClockPacedOutput : public AudioOutput {
 public:
  explicit ClockPacedOutput(PcmFormat format) : format_(format) {}

  PcmFormat format() const override { return format_; }
  bool play(std::span<const std::int16_t> interleaved) override;
  void interrupt() override;
  void resume() override;
  void ranDry() override;

 protected:
  // Called with the samples as each piece starts, before the wait.
  virtual void record(std::span<const std::int16_t>) {}

 private:
  PcmFormat format_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool interrupted_ = false;
  std::optional<TimePoint> playedUntil_;  // end of the sound handed in; none after a break
};

}  // namespace platform

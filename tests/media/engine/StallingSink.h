#pragma once
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "platform/audio/AudioSink.h"
#include "platform/audio/ClockPacedOutput.h"
#include "platform/foundation/Clock.h"

namespace mediatest {

// The null output, noting where each piece of sound lies on the clock, so that the sound heard at
// any moment is known. stall() makes the device hear nothing for a while from its next piece on,
// as a busy device does; the sound then goes on from there. returnLate() makes the next piece's
// play() return late, as a busy machine does, while the sound goes on without a break.
class StallingSink : public platform::AudioSink {
 public:
  std::unique_ptr<platform::AudioOutput> openOutput(platform::PcmFormat wanted) override {
    return std::make_unique<Output>(wanted, *this);
  }
  void stall(double seconds) { stall_ = seconds; }
  void returnLate(double seconds) { late_ = seconds; }
  // Seconds of sound heard by `at`.
  double heardBy(platform::TimePoint at) const {
    std::lock_guard lock(mutex_);
    double heard = 0;
    for (const auto& piece : pieces_) {
      heard += std::clamp(platform::toSeconds(at - piece.start), 0.0, piece.seconds);
    }
    return heard;
  }

 private:
  struct Piece {
    platform::TimePoint start;
    double seconds;
  };
  class Output : public platform::ClockPacedOutput {
   public:
    Output(platform::PcmFormat format, StallingSink& sink) : ClockPacedOutput(format), sink_(sink) {}
    bool play(std::span<const std::int16_t> samples) override {
      if (const double stall = sink_.stall_.exchange(0); stall > 0) {
        // Silence that nobody hears, after which the sound goes on.
        const auto frames = static_cast<std::size_t>(stall * format().sampleRate);
        const std::vector<std::int16_t> silence(frames * static_cast<std::size_t>(format().channels));
        silent_ = true;
        const bool played = ClockPacedOutput::play(silence);
        silent_ = false;
        if (!played) return false;
      }
      const bool played = ClockPacedOutput::play(samples);
      if (const double late = sink_.late_.exchange(0); played && late > 0) {
        std::unique_lock lock(lateMutex_);
        platform::Clock::waitUntil(lateWake_, lock, platform::Clock::now() + platform::seconds(late),
                                   [&] { return interrupted_; });
      }
      return played;
    }
    void interrupt() override {
      ClockPacedOutput::interrupt();
      timelineEnd_.reset();
      std::lock_guard lock(lateMutex_);
      interrupted_ = true;
      lateWake_.notify_all();
    }
    void resume() override {
      ClockPacedOutput::resume();
      std::lock_guard lock(lateMutex_);
      interrupted_ = false;
    }
    void ranDry() override {
      ClockPacedOutput::ranDry();
      timelineEnd_.reset();
    }

   protected:
    // As the paced output does: a piece starts where the last ended, or now after a break.
    void record(std::span<const std::int16_t> samples) override {
      const double seconds = static_cast<double>(samples.size() / format().channels) / format().sampleRate;
      const auto start = timelineEnd_.value_or(platform::Clock::now());
      timelineEnd_ = start + platform::seconds(seconds);
      if (silent_) return;
      std::lock_guard lock(sink_.mutex_);
      sink_.pieces_.push_back({start, seconds});
    }

   private:
    StallingSink& sink_;
    bool silent_ = false;
    std::mutex lateMutex_;
    std::condition_variable lateWake_;
    bool interrupted_ = false;
    std::optional<platform::TimePoint> timelineEnd_;
  };

  std::atomic<double> stall_{0};
  std::atomic<double> late_{0};
  mutable std::mutex mutex_;
  std::vector<Piece> pieces_;
};

}  // namespace mediatest

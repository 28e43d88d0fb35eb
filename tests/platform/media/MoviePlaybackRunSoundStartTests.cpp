// The platform player's run shows no picture before the sound of its time has begun to play: an
// output slow to begin (its thread late on a busy machine) holds the first picture back, up to a
// bound, after which the pictures go on by the clock.
#include "platform/media/MoviePlaybackRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/audio/AudioSink.h"
#include "platform/audio/ClockPacedOutput.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/media/engine/Interleavings.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace platform {
namespace {

constexpr double kClockStep = 0.02;

// Outputs that open only once the test lets them, as a device slow to begin does, and that
// tell when they began to play.
class LateOpeningSink : public AudioSink {
 public:
  std::unique_ptr<AudioOutput> openOutput(PcmFormat wanted) override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return mayOpen_; });
    return std::make_unique<Output>(wanted, began);
  }
  void letOpen() {
    {
      std::lock_guard lock(mutex_);
      mayOpen_ = true;
    }
    changed_.notify_all();
  }

  std::atomic<bool> began{false};

 private:
  class Output : public ClockPacedOutput {
   public:
    Output(PcmFormat format, std::atomic<bool>& began) : ClockPacedOutput(format), began_(began) {}

   protected:
    void record(std::span<const std::int16_t>) override { began_ = true; }

   private:
    std::atomic<bool>& began_;
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  bool mayOpen_ = false;
};

class MoviePlaybackRunSoundStartTest : public testing::Test {
 protected:
  void SetUp() override {
    RunLoop::main();
    AudioSink::setShared(sink);
    ASSERT_TRUE(mediatest::makeInterleaving({"clip", 2.0, 0, 2.0, mediatest::FileOrder::AsMuxed}, movie));
  }
  void TearDown() override {
    sink->letOpen();
    AudioSink::setShared(nullptr);
  }

  ManualClock clock;
  testsupport::TempHome home;
  std::filesystem::path movie = home.path() / "clip.mp4";
  std::shared_ptr<LateOpeningSink> sink = std::make_shared<LateOpeningSink>();
};

TEST_F(MoviePlaybackRunSoundStartTest, TheFirstPictureWaitsForItsSoundUpToABound) {
  enum class Output { BeginsLate, NeverBegins };
  for (Output output : {Output::BeginsLate, Output::NeverBegins}) {
    SCOPED_TRACE(output == Output::BeginsLate ? "begins late" : "never begins");
    sink = std::make_shared<LateOpeningSink>();
    AudioSink::setShared(sink);
    MoviePlaybackRun run(movie.string(), 0, {});
    // The output opens before the run ends, however the case ends: the run's end waits for it.
    const struct LetOpenAtEnd {
      LateOpeningSink& sink;
      ~LetOpenAtEnd() { sink.letOpen(); }
    } letOpenAtEnd{*sink};
    run.start();
    // The clock starts once the pictures and the sound are ready, and runs on a little; the
    // output has not begun.
    ASSERT_TRUE(testsupport::waitUntil([&] { return run.position().has_value(); }));
    clock.advanceSeconds(kClockStep);
    EXPECT_FALSE(run.takePictureDueAt(*run.position())) << "the first picture came before its sound";
    if (output == Output::BeginsLate) {
      sink->letOpen();
      ASSERT_TRUE(testsupport::waitUntil([&] { return sink->began.load(); }));
      clock.advanceSeconds(kClockStep);
    } else {
      clock.advanceSeconds(MoviePlaybackRun::kSoundStartWait);
    }
    std::optional<MoviePlaybackRun::TimedPicture> first;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (first = run.takePictureDueAt(*run.position())).has_value(); }));
    // Begun late, the sound starts with the first picture; never begun, the clock has run on,
    // past the first pictures.
    if (output == Output::BeginsLate) {
      EXPECT_NEAR(first->time, 0, 1e-6);
    }
  }
}

}  // namespace
}  // namespace platform

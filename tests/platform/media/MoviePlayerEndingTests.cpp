// The platform player ends the runs it leaves (a stop, a pause, a seek) without the main thread
// waiting for them, and the program's last wait covers each of them: once it returns, no run is
// left inside the sound output.
#include "platform/media/MoviePlayerController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/audio/AudioSink.h"
#include "platform/audio/ClockPacedOutput.h"
#include "platform/foundation/FinishingDecoders.h"
#include "platform/foundation/RunLoop.h"
#include "tests/media/engine/Interleavings.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace platform {
namespace {

// Outputs that count as they open and close; closing one waits until the test lets it, as a
// run that is slow to end does.
class GatedSink : public AudioSink {
 public:
  std::unique_ptr<AudioOutput> openOutput(PcmFormat wanted) override {
    ++opened;
    return std::make_unique<Output>(wanted, *this);
  }
  void letClose() {
    {
      std::lock_guard lock(mutex_);
      mayClose_ = true;
    }
    changed_.notify_all();
  }

  std::atomic<int> opened{0};
  std::atomic<int> closed{0};

 private:
  class Output : public ClockPacedOutput {
   public:
    Output(PcmFormat format, GatedSink& sink) : ClockPacedOutput(format), sink_(sink) {}
    ~Output() override {
      std::unique_lock lock(sink_.mutex_);
      sink_.changed_.wait(lock, [&] { return sink_.mayClose_; });
      ++sink_.closed;
    }

   private:
    GatedSink& sink_;
  };

  std::mutex mutex_;
  std::condition_variable changed_;
  bool mayClose_ = false;
};

class MoviePlayerEndingTest : public testing::Test {
 protected:
  void SetUp() override {
    RunLoop::main();
    AudioSink::setShared(sink);
    ASSERT_TRUE(mediatest::makeInterleaving({"clip", 3.0, 0, 3.0, mediatest::FileOrder::AsMuxed}, movie));
  }
  void TearDown() override {
    sink->letClose();
    FinishingDecoders::waitForAll();
    AudioSink::setShared(nullptr);
  }

  testsupport::TempHome home;
  std::filesystem::path movie = home.path() / "clip.mp4";
  std::shared_ptr<GatedSink> sink = std::make_shared<GatedSink>();
};

TEST_F(MoviePlayerEndingTest, TheRunLeftIsEndedOffTheMainThreadAndTheLastWaitCoversIt) {
  struct Case {
    const char* name;
    std::function<void(MoviePlayerController&)> leave;
  };
  const Case cases[] = {
      {"stop", [](MoviePlayerController& player) { player.stop(); }},
      {"pause", [](MoviePlayerController& player) { player.pause(); }},
      {"seek", [](MoviePlayerController& player) { player.setCurrentPlaybackTime(2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink = std::make_shared<GatedSink>();
    AudioSink::setShared(sink);
    auto player = MoviePlayerController::create(movie.string());
    player->play();
    ASSERT_TRUE(runUntil([&] { return sink->opened.load() == 1 && player->currentPlaybackTime() > 0.2; }));
    // The run's output cannot close yet, and the main thread goes on all the same.
    c.leave(*player);
    EXPECT_EQ(sink->closed.load(), 0);
    sink->letClose();
    FinishingDecoders::waitForAll();
    EXPECT_EQ(sink->closed.load(), 1);
    // The run a seek starts is handed over the same way when the player stops.
    player->stop();
    FinishingDecoders::waitForAll();
    EXPECT_EQ(sink->closed.load(), sink->opened.load());
  }
}

}  // namespace
}  // namespace platform

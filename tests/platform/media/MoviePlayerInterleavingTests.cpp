// The platform player on the manual clock, for every way a movie's pictures and sound may lie in
// its file: the first picture comes soon, each picture is shown with its sound, and after a seek
// or a pause the pictures go on in order from the place asked for, none passed over, in the
// picture buffers of the run before.
#include "platform/media/MoviePlayerController.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/audio/AudioSink.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FinishingDecoders.h"
#include "platform/foundation/RunLoop.h"
#include "tests/media/engine/Interleavings.h"
#include "tests/media/engine/StallingSink.h"
#include "tests/support/ClockSteps.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace platform {
namespace {

constexpr double kStep = 0.02;
// Sound and picture within 20 ms; the clock moves in steps, so a picture is shown up to one step
// after its time.
constexpr double kSyncMargin = 0.02 + kStep;

struct Shown {
  TimePoint at;
  int number;
};

class MoviePlayerInterleavingTest : public testing::Test {
 protected:
  void SetUp() override {
    RunLoop::main();
    AudioSink::setShared(sink);
  }
  void TearDown() override {
    FinishingDecoders::waitForAll();
    AudioSink::setShared(nullptr);
  }

  // A fresh output, so that what the next run plays is told apart. The runs that ended finish
  // first, and the output in use is kept: a run still playing may be inside it.
  void useNewSink() {
    FinishingDecoders::waitForAll();
    earlierSinks.push_back(sink);
    sink = std::make_shared<mediatest::StallingSink>();
    AudioSink::setShared(sink);
  }

  // Notes the picture the player's view shows, when it is a new one.
  void note(MoviePlayerController& player) {
    const ScreenImage& picture = player.view()->picture();
    if (picture.isEmpty()) return;
    const int green = static_cast<int>(picture.pixel(picture.width / 2, picture.height / 2) >> 16 & 0xFF);
    const int number = mediatest::pictureNumberOfGrey(green);
    if (shown.empty() || shown.back().number != number) shown.push_back({Clock::now(), number});
  }
  // Steps the clock, noting the pictures, until `done` holds.
  bool playUntil(MoviePlayerController& player, const std::function<bool()>& done, double clockLimit) {
    return testsupport::stepClockUntil(
        clock,
        [&] {
          note(player);
          return done();
        },
        kStep, clockLimit);
  }
  // The time of each picture shown from `from` on while sound was heard, minus the sound's time
  // then (the sound heard first is at `soundFrom`, and it lasts `soundSeconds`).
  std::vector<double> offsetsFromTheSound(std::size_t from, double soundFrom, double soundSeconds) const {
    std::vector<double> offsets;
    for (std::size_t i = from; i < shown.size(); ++i) {
      const double heard = sink->heardBy(shown[i].at);
      if (heard <= 0 || heard >= soundSeconds - kStep) continue;
      offsets.push_back(shown[i].number / mediatest::kPicturesPerSecond - (soundFrom + heard));
    }
    return offsets;
  }

  ManualClock clock;
  testsupport::TempHome home;
  std::shared_ptr<mediatest::StallingSink> sink = std::make_shared<mediatest::StallingSink>();
  std::vector<std::shared_ptr<mediatest::StallingSink>> earlierSinks;
  std::vector<Shown> shown;
};

TEST_F(MoviePlayerInterleavingTest, EveryInterleavingStartsSoonAndShowsEachPictureWithItsSound) {
  for (const auto& c : mediatest::kInterleavings) {
    SCOPED_TRACE(c.name);
    useNewSink();
    shown.clear();
    const auto movie = home.path() / "movie.mp4";
    ASSERT_TRUE(mediatest::makeInterleaving(c, movie));
    auto player = MoviePlayerController::create(movie.string());
    const TimePoint start = Clock::now();
    player->play();
    ASSERT_TRUE(playUntil(
        *player, [&] { return player->playbackState() == MoviePlaybackState::Stopped; },
        std::max(c.pictureSeconds, c.soundFrom + c.soundSeconds) + 2));
    if (c.pictureSeconds == 0) {
      EXPECT_TRUE(shown.empty());
      EXPECT_GE(sink->heardBy(Clock::now()), c.soundSeconds - 0.05);
      continue;
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_LE(toSeconds(shown.front().at - start), 1.0);
    EXPECT_EQ(shown.front().number, 0);
    EXPECT_EQ(shown.back().number, static_cast<int>(c.pictureSeconds * mediatest::kPicturesPerSecond) - 1);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i].number, shown[i - 1].number + 1) << i;
    if (c.soundSeconds == 0) {
      // Without sound the pictures keep to the clock from the first one.
      for (const auto& picture : shown) {
        EXPECT_NEAR(picture.number / mediatest::kPicturesPerSecond, toSeconds(picture.at - shown.front().at),
                    kSyncMargin);
      }
      continue;
    }
    const auto offsets = offsetsFromTheSound(0, c.soundFrom, c.soundSeconds);
    ASSERT_GE(offsets.size(), 4u);
    for (double offset : offsets) {
      EXPECT_LE(offset, 1e-6);
      EXPECT_GE(offset, -kSyncMargin - 1e-6);
    }
  }
}

TEST_F(MoviePlayerInterleavingTest, AfterASeekOrAPauseThePicturesGoOnInOrderFromThere) {
  const auto movie = home.path() / "counting.mp4";
  ASSERT_TRUE(mediatest::makeInterleaving({"counting", 3.0, 0, 3.0, mediatest::FileOrder::AsMuxed}, movie));
  enum class Then { Seek, PauseAndPlay };
  for (Then then : {Then::Seek, Then::PauseAndPlay}) {
    SCOPED_TRACE(then == Then::Seek ? "seek" : "pause");
    useNewSink();
    shown.clear();
    auto player = MoviePlayerController::create(movie.string());
    player->play();
    ASSERT_TRUE(playUntil(
        *player, [&] { return player->currentPlaybackTime() > 0.55; }, 3));
    // The new run's sound goes to an output of its own.
    useNewSink();
    const auto firstRun = player->pictureBuffers().counts();
    int expectedFirst = 0;
    double from = 0;
    if (then == Then::Seek) {
      from = 1.85;
      player->setCurrentPlaybackTime(from);
      expectedFirst = 18;  // shown from 1.8 s
    } else {
      player->pause();
      note(*player);
      from = player->currentPlaybackTime();
      // The paused picture, shown again first, is no new one to the notes: the next comes first.
      expectedFirst = shown.back().number + 1;
      clock.advanceSeconds(1);
      player->play();
    }
    const std::size_t after = shown.size();
    ASSERT_TRUE(playUntil(
        *player, [&] { return player->playbackState() == MoviePlaybackState::Stopped; }, 5));
    ASSERT_GT(shown.size(), after + 5);
    EXPECT_EQ(shown[after].number, expectedFirst);
    for (std::size_t i = after + 1; i < shown.size(); ++i) EXPECT_EQ(shown[i].number, shown[i - 1].number + 1) << i;
    EXPECT_EQ(shown.back().number, 29);
    // The picture on screen at the place asked for is shown from there; the next ones each at
    // their own time.
    const auto offsets = offsetsFromTheSound(after + 1, from, 3.0 - from);
    ASSERT_GE(offsets.size(), 4u);
    for (double offset : offsets) {
      EXPECT_LE(offset, 1e-6);
      EXPECT_GE(offset, -kSyncMargin - 1e-6);
    }
    // Those pictures (each with its own number, above) came in the buffers the first run had
    // used: none was made fresh while one was idle. They go with the player.
    const auto secondRun = player->pictureBuffers().counts();
    EXPECT_GT(secondRun.taken, firstRun.taken);
    EXPECT_EQ(secondRun.allocated, secondRun.mostOut);
    player.reset();
    FinishingDecoders::waitForAll();
    EXPECT_TRUE(testsupport::waitUntil([] { return DecoderPictureBuffers::idleBytesInProcess() == 0; }));
  }
}

}  // namespace
}  // namespace platform

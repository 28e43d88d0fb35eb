// The engine on the manual clock: pictures and sound move only when the test advances the
// clock, so seeking, pausing and stopping are checked at exact points, and a stop must never
// wait for the clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "media/engine/MovieDecoder2.h"
#include "platform/audio/AudioSink.h"
#include "platform/audio/ClockPacedOutput.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FinishingDecoders.h"
#include "platform/foundation/RunLoop.h"
#include "session/decoding/YUVRGBGLView.h"
#include "tests/media/engine/Interleavings.h"
#include "tests/media/engine/MediaFiles.h"
#include "tests/media/engine/RecordingDisplay.h"
#include "tests/media/engine/StallingHttpSource.h"
#include "tests/media/engine/StallingSink.h"
#include "tests/media/engine/TimingDisplay.h"
#include "tests/support/ClockSteps.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

using mediatest::StallingSink;
using platform::RunLoop;
using std::chrono::milliseconds;

constexpr double kStep = 0.02;
// Sound and picture within 20 ms; the clock moves in steps, so a picture is shown up to one step
// after its time, and the sound may start a step late.
constexpr double kSyncMargin = 0.02 + kStep;

// The null output, counting the sound frames handed to it. Two hooks let a test order the
// engine's threads: `onEndHeard` runs when the output runs dry after the one-frame end buffer
// (the queue has handed that buffer back by then), and a play cut short by a stop returns (and
// so lets the queue hand its buffers back) only once `releaseAfterStop` holds.
class CountingSink : public platform::AudioSink {
 public:
  std::unique_ptr<platform::AudioOutput> openOutput(platform::PcmFormat wanted) override {
    return std::make_unique<Output>(wanted, *this);
  }
  std::shared_ptr<std::atomic<long>> frames = std::make_shared<std::atomic<long>>(0);
  std::function<void()> onEndHeard;
  std::function<bool()> releaseAfterStop;

 private:
  class Output : public platform::ClockPacedOutput {
   public:
    Output(platform::PcmFormat format, CountingSink& sink) : ClockPacedOutput(format), sink_(sink) {}
    bool play(std::span<const std::int16_t> samples) override {
      const bool played = ClockPacedOutput::play(samples);
      if (!played && sink_.releaseAfterStop) {
        testsupport::waitUntil(sink_.releaseAfterStop, std::chrono::seconds(30), milliseconds(1));
      }
      return played;
    }

   protected:
    void record(std::span<const std::int16_t> samples) override {
      const long count = static_cast<long>(samples.size()) / format().channels;
      *sink_.frames += count;
      if (count == 1) endPlayed_ = true;
    }
    void ranDry() override {
      ClockPacedOutput::ranDry();
      if (endPlayed_ && sink_.onEndHeard) std::exchange(sink_.onEndHeard, nullptr)();
    }

   private:
    CountingSink& sink_;
    bool endPlayed_ = false;
  };
};

// The offsets from the sound of the pictures `display` showed in [from, to) while sound was
// heard, in order: each picture's time minus the sound's time as it was shown, where the sound
// heard first is the file's `soundStart`.
std::vector<double> offsetsFromTheSound(const mediatest::TimingDisplay& display, const StallingSink& sink,
                                        double soundStart, platform::TimePoint from, platform::TimePoint to) {
  std::vector<double> found;
  const auto& shown = display.shown;
  for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
    const double heard = sink.heardBy(shown[i].at);
    if (shown[i].at < from || shown[i].at >= to || heard <= 0) continue;
    found.push_back(shown[i + 1].previousPosition - (soundStart + heard));
  }
  std::sort(found.begin(), found.end());
  return found;
}

class MovieDecoder2ClockTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    RunLoop::main();
    // Three colours of one second each over three seconds of tone.
    movie_ = new testsupport::TempHome();
    ASSERT_TRUE(mediatest::encode(mediatest::colourSequence(mediatest::kColours, 1.0) + mediatest::tone(3, 48000) +
                                      " -map '[v]' -map 3:a -c:v libx264 -bf 0 -g 5 -c:a aac",
                                  movieFile()));
  }
  static void TearDownTestSuite() {
    delete movie_;
    movie_ = nullptr;
  }
  static std::filesystem::path movieFile() { return movie_->path() / "clock.mkv"; }

  void SetUp() override { platform::AudioSink::setShared(sink); }
  void TearDown() override {
    // The test's engines have been stopped and released: their runs finish here, as they do
    // before the program ends, so that none is still ending as the next test starts.
    platform::FinishingDecoders::waitForAll();
    platform::AudioSink::setShared(nullptr);
  }

  std::shared_ptr<MovieDecoder2> engineFor(const std::filesystem::path& path) {
    auto engine = MovieDecoder2::create();
    engine->setFilePath(path.string());
    engine->setDelegate(display);
    display->engine = engine.get();
    return engine;
  }

  // Advances the clock in small steps, letting the engine's threads and the main run loop catch
  // up after each, until `done` holds; false when `clockLimit` seconds pass first.
  bool advanceUntil(const std::function<bool()>& done, double clockLimit = 10) {
    return testsupport::stepClockUntil(clock, done, kStep, clockLimit);
  }
  // Waits by the real clock (the manual one stands still) for the engine's threads; generously,
  // as a sanitizer build decodes several times slower.

  // An engine that plays `path` onto `timing`, which notes each picture with the engine's position.
  static std::shared_ptr<MovieDecoder2> engineShowingOn(const std::shared_ptr<mediatest::TimingDisplay>& timing,
                                                        const std::string& path) {
    auto engine = MovieDecoder2::create();
    engine->setFilePath(path);
    engine->setDelegate(timing);
    timing->engine = engine.get();
    return engine;
  }

  double clockSeconds() const { return platform::toSeconds(clock.now().time_since_epoch()); }

  // Advances the clock until the engine's position has passed `past` and then stood still for
  // `still` seconds, as when its input runs dry; answers where it stands, or -1 if it never did.
  double advanceUntilThePositionStandsStill(MovieDecoder2& engine, double past, double still) {
    double position = -1, movedAt = 0;
    const bool stood = advanceUntil([&] {
      if (engine.currentPlaybackTime() != position) position = engine.currentPlaybackTime(), movedAt = clockSeconds();
      return position > past && clockSeconds() - movedAt > still;
    });
    return stood ? position : -1;
  }

  static inline testsupport::TempHome* movie_ = nullptr;
  testsupport::TempHome home;
  platform::ManualClock clock;
  std::shared_ptr<mediatest::RecordingDisplay> display = std::make_shared<mediatest::RecordingDisplay>();
  std::shared_ptr<CountingSink> sink = std::make_shared<CountingSink>();
};

TEST_F(MovieDecoder2ClockTest, StopNeverWaitsForTheClock) {
  // Every case stops with the clock standing still, where a pause paced by the clock would
  // otherwise last for ever: the demultiplexer and the subtitle sweep pausing, the decoders
  // waiting at full pools, a seek under way.
  enum class When { AtOnce, PoolsFull, DuringSeek, AfterSeekSettled };
  auto engine = engineFor(movieFile());
  for (When when : {When::AtOnce, When::PoolsFull, When::DuringSeek, When::AfterSeekSettled, When::PoolsFull}) {
    engine->play();
    if (when != When::AtOnce) {
      ASSERT_TRUE(runUntil([&] { return engine->picturesWaiting() >= MovieDecoder2::kPicturePoolSize - 1; }));
    }
    if (when == When::DuringSeek || when == When::AfterSeekSettled) engine->setCurrentPlaybackTime(2.0);
    if (when == When::AfterSeekSettled) {
      ASSERT_TRUE(runUntil([&] { return engine->picturesWaiting() >= MovieDecoder2::kPicturePoolSize - 1; }));
    }
    engine->stop();
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_EQ(engine->picturesWaiting(), 0);
  }
  EXPECT_EQ(display->finished, 0);
}

TEST_F(MovieDecoder2ClockTest, SeekingShowsOnlyTheNewPlaceAfterTheGate) {
  auto engine = engineFor(movieFile());
  engine->play();
  ASSERT_TRUE(advanceUntil([&] { return engine->currentPlaybackTime() > 0.3; }));
  const std::size_t shownBefore = display->colours.size();
  const int requestsBefore = display->viewRequests;
  // The key picture before 2.3 s is the first of the last colour (key pictures come twice a second).
  engine->setCurrentPlaybackTime(2.3);
  // The demultiplexer notices the seek when its pause (0.1 s while the queues are full, or while
  // it waits for the end) is over. The flush moves the position at once; with the clock still
  // after that, nothing is shown although the decoders fill up again.
  clock.advanceSeconds(0.1);
  ASSERT_TRUE(runUntil([&] { return engine->currentPlaybackTime() == 2.3 && engine->picturesWaiting() > 3; }));
  RunLoop::main().poll();
  EXPECT_EQ(display->viewRequests, requestsBefore);
  const long soundBefore = sink->frames->load();
  // Decoded from the key picture at 2.0 s, shown from 2.3 s.
  double earliest = 2.3;
  ASSERT_TRUE(advanceUntil([&] {
    earliest = std::min(earliest, engine->currentPlaybackTime());
    return display->finished == 1;
  }));
  EXPECT_GE(earliest, 2.3 - 1e-6);
  // The sound came back with the pictures: most of the 0.7 s after the seek point was played.
  EXPECT_GT(sink->frames->load() - soundBefore, 48000 * 5 / 10);
  // From the seek on, only the last second's colour.
  std::vector<int> after(display->colours.begin() + static_cast<long>(shownBefore), display->colours.end());
  EXPECT_EQ(after.empty() ? -1 : after.back(), 2);
  EXPECT_EQ(std::count(after.begin(), after.end(), 1), 0);
  EXPECT_FALSE(engine->isPlaying());
}

TEST_F(MovieDecoder2ClockTest, ASeekLandsOnThePictureAtTheAskedTime) {
  // Four seconds at 10 pictures a second, each a grey 6 levels lighter than the one before, with
  // one key picture and bidirectional pictures, whose decoding order is not their showing order.
  const auto counting = home.path() / "counting.mkv";
  ASSERT_TRUE(
      mediatest::encode("-f lavfi -i 'color=c=black:s=64x48:r=10:d=4,format=yuv420p,geq=lum=N*6:cb=128:cr=128'" +
                            mediatest::tone(4, 48000) + " -c:v libx264 -g 100 -bf 2 -crf 1 -c:a aac",
                        counting));
  auto engine = engineFor(counting);
  engine->play();
  ASSERT_TRUE(advanceUntil([&] { return engine->currentPlaybackTime() > 0.3; }));
  const int requestsBefore = display->viewRequests;
  engine->setCurrentPlaybackTime(2.35);
  clock.advanceSeconds(0.1);
  ASSERT_TRUE(runUntil([&] { return engine->currentPlaybackTime() == 2.35 && engine->picturesWaiting() > 3; }));
  ASSERT_TRUE(advanceUntil([&] { return display->viewRequests > requestsBefore; }));
  // The first picture shown is the one on screen at 2.35 s: the 24th, shown from 2.3 s.
  const auto picture = display->view->lastPictureRGBA();
  ASSERT_FALSE(picture.pixels.empty());
  const std::uint8_t* p = picture.pixels.data() + ((picture.height / 2) * picture.width + picture.width / 2) * 4;
  EXPECT_NEAR((p[1] * 219.0 / 255 + 16) / 6, 23, 0.5);
  engine->stop();
}

TEST_F(MovieDecoder2ClockTest, ASeekAfterAShortFileIsDecodedToItsEndPlaysFromTheTarget) {
  // Small enough that every picture and all the sound fit the engine's pools: the input is read
  // to its end at once, long before the pictures are shown.
  const auto clip = home.path() / "short.mkv";
  ASSERT_TRUE(mediatest::encode(mediatest::colourSequence(mediatest::kColours, 0.3) + mediatest::tone(0.9, 48000) +
                                    " -map '[v]' -map 3:a -c:v libx264 -bf 0 -g 3 -c:a aac",
                                clip));
  auto engine = engineFor(clip);
  engine->play();
  ASSERT_TRUE(advanceUntil([&] { return engine->currentPlaybackTime() >= 0.6; }));
  ASSERT_EQ(display->finished, 0);
  display->colours.clear();
  constexpr double kTarget = 0.1;
  engine->setCurrentPlaybackTime(kTarget);
  const long soundBefore = sink->frames->load();
  double earliest = 1;
  ASSERT_TRUE(advanceUntil([&] {
    earliest = std::min(earliest, engine->currentPlaybackTime());
    return display->finished == 1;
  }));
  // Played again from the target: after the last colour, still on screen at the seek, the first
  // colour and then the others; and the sound from the target on.
  EXPECT_GE(earliest, kTarget - 1e-6);
  EXPECT_LT(earliest, 0.3);
  EXPECT_EQ(display->colours, (std::vector<int>{2, 0, 1, 2}));
  EXPECT_GT(sink->frames->load() - soundBefore, 48000 * 6 / 10);
  EXPECT_FALSE(engine->isPlaying());
  // Sought in the input still open, not opened and analysed anew.
  EXPECT_EQ(display->started, 1);
}

TEST_F(MovieDecoder2ClockTest, AfterADeviceStallOrALateReportThePicturesKeepWithTheSound) {
  // A stall moves the sound for good, and the pictures must follow at once, from the first report
  // of sound heard past the stall on (the stall starts with the output's next piece, within
  // 0.05 s, and that piece's buffer is reported within 0.1 s of its end). A report of sound
  // heard that comes late (a busy machine) moves nothing for good: once the reports have caught
  // up, the pictures are back with the sound.
  struct Case {
    const char* name;
    void (StallingSink::*upset)(double);
    double seconds;
    double settledAfter;  // from this long after the upset on, every picture keeps with the sound
  } cases[] = {
      {"a device stall", &StallingSink::stall, 0.3, 0.3 + 0.05 + 0.1 + 0.05},
      {"a late report", &StallingSink::returnLate, 0.25, 0.25 + 0.05 + 0.1 + 0.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stalling = std::make_shared<StallingSink>();
    platform::AudioSink::setShared(stalling);
    auto timing = std::make_shared<mediatest::TimingDisplay>();
    auto engine = engineShowingOn(timing, movieFile().string());
    engine->play();
    ASSERT_TRUE(advanceUntil([&] { return engine->currentPlaybackTime() > 0.5; }));
    ((*stalling).*c.upset)(c.seconds);
    const auto upsetAt = platform::Clock::now();
    ASSERT_TRUE(advanceUntil([&] { return timing->finished; }));
    const auto offsets = offsetsFromTheSound(*timing, *stalling, 0, upsetAt + platform::seconds(c.settledAfter),
                                             platform::TimePoint::max());
    ASSERT_GE(offsets.size(), 5u);
    EXPECT_GE(offsets.front(), -kSyncMargin - 1e-6);
    EXPECT_LE(offsets.back(), kSyncMargin + 1e-6);
  }
}

TEST_F(MovieDecoder2ClockTest, AfterANetworkStallPicturesAndSoundGoOnTogether) {
  // Six seconds over a loopback source that sends the first half, then stalls while the clock
  // moves on 1.4 s: both stand still, and go on together once the rest comes, each picture from
  // the second one on with its sound and none shown in a row to catch up.
  const auto clip = home.path() / "stalling.mkv";
  ASSERT_TRUE(mediatest::encode(mediatest::colourSequence(mediatest::kColours, 2.0) + mediatest::tone(6, 48000) +
                                    " -map '[v]' -map 3:a -c:v libx264 -bf 0 -g 5 -c:a aac",
                                clip));
  const std::string content = mediatest::contentOf(clip);
  mediatest::StallingHttpSource source(content, content.size() / 2);
  auto stalling = std::make_shared<StallingSink>();
  platform::AudioSink::setShared(stalling);
  auto timing = std::make_shared<mediatest::TimingDisplay>();
  auto engine = engineShowingOn(timing, source.url());
  engine->play();
  // Played until the input ran dry (about half way): the position then stands still.
  const double position = advanceUntilThePositionStandsStill(*engine, 2, 1);
  ASSERT_GT(position, 0);
  const double heardAtStall = stalling->heardBy(platform::Clock::now());
  const std::size_t shownAtStall = timing->shown.size();
  clock.advanceSeconds(1.4);
  testsupport::letThreadsCatchUp();
  RunLoop::main().poll();
  EXPECT_NEAR(stalling->heardBy(platform::Clock::now()), heardAtStall, 1e-6);
  EXPECT_EQ(timing->shown.size(), shownAtStall);
  EXPECT_EQ(engine->currentPlaybackTime(), position);
  // The sound stopped where the pictures did.
  EXPECT_NEAR(heardAtStall, position, kSyncMargin + 0.1);

  source.release();
  ASSERT_TRUE(advanceUntil([&] { return timing->finished; }, 15));
  ASSERT_GT(timing->shown.size(), shownAtStall + 3);
  const auto secondAfter = timing->shown[shownAtStall + 1].at;
  const auto offsets = offsetsFromTheSound(*timing, *stalling, 0, secondAfter, platform::TimePoint::max());
  ASSERT_GE(offsets.size(), 10u);
  EXPECT_GE(offsets.front(), -kSyncMargin - 1e-6);
  EXPECT_LE(offsets.back(), kSyncMargin + 1e-6);
  for (std::size_t i = shownAtStall + 1; i < timing->shown.size(); ++i) {
    EXPECT_GT(timing->shown[i].at, timing->shown[i - 1].at) << "picture " << i << " shown in a row";
  }
}

TEST_F(MovieDecoder2ClockTest, PicturesThatComeWhileTheDisplayWaitsAreShownAsTheyComeNotAtALaterLook) {
  // Pictures only, over a loopback source that stalls half way: the display runs out of pictures
  // and waits. Once the rest comes, playback goes on with the clock standing still: the display
  // is woken by the pictures themselves, not by a look it set on the clock.
  const auto clip = home.path() / "stalling-pictures.mkv";
  ASSERT_TRUE(mediatest::encode(
      mediatest::colourSequence(mediatest::kColours, 6.0) + " -map '[v]' -c:v libx264 -bf 0 -g 5", clip));
  const std::string content = mediatest::contentOf(clip);
  mediatest::StallingHttpSource source(content, content.size() / 2);
  auto timing = std::make_shared<mediatest::TimingDisplay>();
  auto engine = engineShowingOn(timing, source.url());
  engine->play();
  const double position = advanceUntilThePositionStandsStill(*engine, 1, 0.5);
  ASSERT_GT(position, 0);
  const std::size_t shownAtStall = timing->shown.size();
  const double clockAtRelease = clockSeconds();
  source.release();
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return timing->shown.size() > shownAtStall; }, testsupport::kPatience));
  EXPECT_EQ(clockSeconds(), clockAtRelease);
  EXPECT_GT(engine->currentPlaybackTime(), position);
  engine->stop();
}

TEST_F(MovieDecoder2ClockTest, TheFirstPicturesKeepWithTheSoundWhicheverStartsFirst) {
  // Until the first sound has been heard out, the pictures run on the clock from the start; the
  // sound must start with the picture of its time. It lasts past the pictures, so that each
  // picture in the first second has sound to be measured against.
  struct Case {
    const char* name;
    double picturesFrom, soundFrom;
  } cases[] = {
      {"sound first", 0.3, 0},
      {"pictures first", 0, 0.3},
      {"together", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto clip = home.path() / "offset.mkv";
    ASSERT_TRUE(mediatest::encode(
        " -itsoffset " + std::to_string(c.picturesFrom) + " -f lavfi -i color=c=red:s=64x48:r=10:d=1.2 -itsoffset " +
            std::to_string(c.soundFrom) + mediatest::tone(1.6, 48000) + " -c:v libx264 -bf 0 -g 5 -c:a pcm_s16le",
        clip));
    auto stalling = std::make_shared<StallingSink>();
    platform::AudioSink::setShared(stalling);
    auto timing = std::make_shared<mediatest::TimingDisplay>();
    auto engine = engineShowingOn(timing, clip.string());
    engine->play();
    ASSERT_TRUE(advanceUntil([&] { return timing->finished; }));
    ASSERT_FALSE(timing->shown.empty());
    const auto start = timing->shown.front().at;
    const auto offsets = offsetsFromTheSound(*timing, *stalling, c.soundFrom, start, start + platform::seconds(1));
    ASSERT_GE(offsets.size(), 4u);
    // The margin itself is allowed: a picture a whole margin off lands on it to within rounding.
    EXPECT_GE(offsets.front(), -kSyncMargin - 1e-6);
    EXPECT_LE(offsets.back(), kSyncMargin + 1e-6);
  }
}

TEST_F(MovieDecoder2ClockTest, PauseHoldsThePositionAndPlayResumesThere) {
  auto engine = engineFor(movieFile());
  engine->play();
  ASSERT_TRUE(advanceUntil([&] { return engine->currentPlaybackTime() > 1.2; }));
  engine->pause();
  const double pausedAt = engine->currentPlaybackTime();
  EXPECT_FALSE(engine->isPlaying());
  clock.advanceSeconds(5);
  EXPECT_EQ(engine->currentPlaybackTime(), pausedAt);
  display->colours.clear();
  engine->play();
  double earliest = pausedAt;
  ASSERT_TRUE(advanceUntil([&] {
    earliest = std::min(earliest, engine->currentPlaybackTime());
    return engine->currentPlaybackTime() > pausedAt + 0.3;
  }));
  // Resumed at the paused place, not at the key picture before it (two a second).
  EXPECT_GE(earliest, pausedAt - 1e-6);
  EXPECT_EQ(std::count(display->colours.begin(), display->colours.end(), 0), 0);
  ASSERT_TRUE(advanceUntil([&] { return display->finished == 1; }));
}

TEST_F(MovieDecoder2ClockTest, ASoundOnlyFileReportsThePlayedSoundAndEndsWithIt) {
  const auto sound = home.path() / "tone.wav";
  ASSERT_TRUE(mediatest::encode(mediatest::tone(0.6, 48000) + " -c:a pcm_s16le", sound));
  auto engine = engineFor(sound);
  const double start = clockSeconds();
  double soundStarted = -1;
  double lastPosition = 0;
  bool positionAheadOfClock = false;
  engine->play();
  ASSERT_TRUE(advanceUntil([&] {
    const double position = engine->currentPlaybackTime();
    // The position is the time of the last buffer played out, so it trails the clock.
    if (position > clockSeconds() - start + 1e-6) positionAheadOfClock = true;
    if (position > 0) lastPosition = position;
    if (soundStarted < 0 && sink->frames->load() > 0) soundStarted = clockSeconds();
    return display->finished == 1;
  }));
  EXPECT_FALSE(positionAheadOfClock);
  EXPECT_GT(lastPosition, 0.4);  // the stamp of the last chunk of 0.1 s
  EXPECT_LE(lastPosition, 0.6);
  // It ends once the sound has played out, not when the decoder has read it (the start is
  // noted at the first look after the sound came, up to one step late).
  ASSERT_GE(soundStarted, 0);
  EXPECT_GE(clockSeconds() - soundStarted, 0.6 - kStep - 1e-6);
  EXPECT_EQ(display->viewRequests, 0);
  EXPECT_FALSE(engine->isPlaying());
}

TEST_F(MovieDecoder2ClockTest, TheSoundOfAStillPictureMovesThePositionHoweverLateThePictureIsShown) {
  // One picture over 1.5 s of sound; the decoder gives the picture out only at the input's end.
  // It is shown at its time, or only once the view's setup, holding the main thread as on a
  // loaded machine, has let all the sound play: either way the position follows the sound.
  const auto still = home.path() / "still.mkv";
  ASSERT_TRUE(mediatest::encode(mediatest::tone(1.5, 48000) +
                                    " -f lavfi -i color=c=blue:s=64x48:d=0.1 -map 0 -map 1 -frames:v 1"
                                    " -c:v libx264 -c:a aac",
                                still));
  for (const double viewSetUp : {0.0, 1.6}) {
    SCOPED_TRACE(viewSetUp);
    auto timing = std::make_shared<mediatest::TimingDisplay>();
    timing->beforeShowing = [&] {
      for (double held = 0; held < viewSetUp; held += kStep) {
        clock.advanceSeconds(kStep);
        testsupport::letThreadsCatchUp();
      }
    };
    auto engine = engineShowingOn(timing, still.string());
    double furthest = 0;
    engine->play();
    ASSERT_TRUE(advanceUntil([&] {
      furthest = std::max(furthest, engine->currentPlaybackTime());
      return timing->finished;
    }));
    EXPECT_EQ(timing->shown.size(), 1u);
    // The last chunk ends with the sound, which the encoder pads by a frame or two.
    EXPECT_GT(furthest, 1.3);
    EXPECT_LT(furthest, 1.6);
  }
}

TEST_F(MovieDecoder2ClockTest, AnEndStillOnItsWayDoesNotEndTheNextRun) {
  // The end buffer has been played and its report is waiting for the main thread, which is busy
  // meanwhile, when the run is stopped and played again: the report belongs to the old run.
  const auto sound = home.path() / "tone.wav";
  ASSERT_TRUE(mediatest::encode(mediatest::tone(0.6, 48000) + " -c:a pcm_s16le", sound));
  auto engine = engineFor(sound);
  std::mutex mutex;
  std::condition_variable heard;
  bool endHeard = false;
  sink->onEndHeard = [&] {
    std::lock_guard lock(mutex);
    endHeard = true;
    heard.notify_all();
  };
  engine->play();
  {
    // The clock moves on without the main run loop, which would take the report.
    std::unique_lock lock(mutex);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!endHeard && std::chrono::steady_clock::now() < giveUp) {
      lock.unlock();
      clock.advanceSeconds(kStep);
      lock.lock();
      heard.wait_for(lock, milliseconds(5), [&] { return endHeard; });
    }
    ASSERT_TRUE(endHeard);
  }
  engine->stop();
  engine->play();
  const double restartedAt = clockSeconds();
  const long framesBefore = sink->frames->load();
  ASSERT_TRUE(advanceUntil([&] { return display->finished == 1; }));
  // The new run played the whole sound before it ended.
  EXPECT_GE(clockSeconds() - restartedAt, 0.6 - kStep - 1e-6);
  EXPECT_GE(sink->frames->load() - framesBefore, 48000 * 6 / 10);
}

TEST_F(MovieDecoder2ClockTest, SoundHandedBackByASeekIsNotTakenAsHeard) {
  // A seek stops the audio queue, which hands back unheard the buffers it held, stamped with
  // the old place's times. Here they come back only after the engine has moved to the new
  // place: the position (the sound heard, in a sound-only file) must not jump to them.
  const auto sound = home.path() / "tone.wav";
  // Long enough that the input is still being read at the seek.
  ASSERT_TRUE(mediatest::encode(mediatest::tone(10, 48000) + " -c:a pcm_s16le", sound));
  auto engine = engineFor(sound);
  engine->play();
  ASSERT_TRUE(advanceUntil([&] { return engine->currentPlaybackTime() > 1.5; }));
  constexpr double kTarget = 0.5;
  // Released once the test has seen the engine at the new place; the engine's own stop as the
  // test ends is then let through at once.
  auto seenAtTarget = std::make_shared<std::atomic<bool>>(false);
  sink->releaseAfterStop = [seenAtTarget] { return seenAtTarget->load(); };
  engine->setCurrentPlaybackTime(kTarget);
  // From the moment the engine reports the new place, the position is the end of the last
  // buffer heard: at most one chunk of 0.1 s past the time the clock has moved since.
  double movedAt = -1;
  double worst = 0;
  ASSERT_TRUE(advanceUntil([&] {
    const double position = engine->currentPlaybackTime();
    if (movedAt < 0 && position == kTarget) {
      movedAt = clockSeconds();
      *seenAtTarget = true;
    }
    if (movedAt >= 0) worst = std::max(worst, position - (kTarget + clockSeconds() - movedAt));
    return movedAt >= 0 && position > kTarget + 1;
  }));
  EXPECT_LE(worst, 0.1 + 1e-6);
}

TEST_F(MovieDecoder2ClockTest, EveryInterleavingStartsSoonAndShowsEachPictureWithItsSound) {
  for (const auto& c : mediatest::kInterleavings) {
    SCOPED_TRACE(c.name);
    const auto clip = home.path() / "interleaving.mkv";
    ASSERT_TRUE(mediatest::makeInterleaving(c, clip));
    auto stalling = std::make_shared<StallingSink>();
    platform::AudioSink::setShared(stalling);
    auto timing = std::make_shared<mediatest::TimingDisplay>();
    auto engine = engineShowingOn(timing, clip.string());
    const auto start = platform::Clock::now();
    engine->play();
    ASSERT_TRUE(
        advanceUntil([&] { return timing->finished; }, std::max(c.pictureSeconds, c.soundFrom + c.soundSeconds) + 2));
    const auto& shown = timing->shown;
    if (c.pictureSeconds == 0) {
      EXPECT_TRUE(shown.empty());
      EXPECT_GE(stalling->heardBy(platform::Clock::now()), c.soundSeconds - 0.1);
      continue;
    }
    ASSERT_GE(shown.size(), 2u);
    EXPECT_LE(platform::toSeconds(shown.front().at - start), 1.0);
    // Every picture in order, none passed over (each one's time is the position noted when the
    // next came).
    for (std::size_t i = 2; i < shown.size(); ++i) {
      EXPECT_NEAR(shown[i].previousPosition - shown[i - 1].previousPosition, 0.1, 1e-6) << i;
    }
    if (c.soundSeconds == 0) {
      for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
        EXPECT_NEAR(shown[i + 1].previousPosition - shown[1].previousPosition,
                    platform::toSeconds(shown[i].at - shown.front().at), kSyncMargin);
      }
      continue;
    }
    const auto offsets = offsetsFromTheSound(*timing, *stalling, c.soundFrom, start, platform::TimePoint::max());
    ASSERT_GE(offsets.size(), 4u);
    EXPECT_GE(offsets.front(), -kSyncMargin - 1e-6);
    EXPECT_LE(offsets.back(), kSyncMargin + 1e-6);
  }
}

TEST_F(MovieDecoder2ClockTest, AfterASeekOrAPauseThePicturesGoOnInOrderFromThere) {
  // Three seconds of counting pictures, 10 a second, with bidirectional pictures (whose decoding
  // order is not their showing order) and a key picture each second.
  const auto counting = home.path() / "counting.mkv";
  ASSERT_TRUE(
      mediatest::encode("-f lavfi -i 'color=c=black:s=64x48:r=10:d=3,format=yuv420p,geq=lum=16+N*5:cb=128:cr=128'" +
                            mediatest::tone(3, 48000) + " -c:v libx264 -g 10 -bf 2 -c:a pcm_s16le",
                        counting));
  // A seek while the video thread waits for its pool (the pool full), a seek while it waits for
  // packets (everything decoded, the pool not full), and a pause.
  struct Case {
    const char* name;
    double playedTo;
    double seekTo;  // -1: pause and play instead
  } cases[] = {
      {"seek ahead", 0.55, 1.85},
      {"seek back after the last picture was decoded", 2.25, 0.85},
      {"pause", 0.55, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto timing = std::make_shared<mediatest::TimingDisplay>();
    auto engine = engineShowingOn(timing, counting.string());
    engine->play();
    ASSERT_TRUE(advanceUntil([&] { return engine->currentPlaybackTime() > c.playedTo; }));
    double from = c.seekTo;
    if (c.seekTo >= 0) {
      engine->setCurrentPlaybackTime(from);
    } else {
      engine->pause();
      from = engine->currentPlaybackTime();
      clock.advanceSeconds(1);
      testsupport::letThreadsCatchUp();
      engine->play();
    }
    const std::size_t after = timing->shown.size();
    // As on a machine that keeps up: the clock goes on only once the next picture is decoded
    // (on a busy machine a decoder can still lag the stepped clock, and a late picture is
    // rightly passed over then).
    const auto nextPictureReady = [&] {
      return engine->picturesWaiting() > 0 || engine->currentPlaybackTime() > 2.75 || timing->finished;
    };
    ASSERT_TRUE(advanceUntil([&] {
      testsupport::waitUntil(nextPictureReady);
      return timing->finished;
    }));
    // The times of the pictures shown since (each noted when the next came).
    std::vector<double> times;
    for (std::size_t i = after + 1; i < timing->shown.size(); ++i) times.push_back(timing->shown[i].previousPosition);
    ASSERT_GE(times.size(), 5u);
    EXPECT_GE(times.front(), from - 1e-6);
    EXPECT_LE(times.front(), from + 0.1 + 1e-6);
    for (std::size_t i = 1; i < times.size(); ++i) {
      EXPECT_GT(times[i], times[i - 1]) << i;
      EXPECT_LE(times[i] - times[i - 1], 0.1 + 1e-6) << "a picture passed over before " << times[i];
    }
    EXPECT_NEAR(times.back(), 2.8, 1e-6);  // the last but one: the last is noted by none after it
  }
}

}  // namespace
}  // namespace tandor

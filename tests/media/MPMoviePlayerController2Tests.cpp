#include "media/MPMoviePlayerController2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "common/CommonUtils.h"
#include "media/FileURL.h"
#include "platform/audio/AudioSink.h"
#include "platform/foundation/Files.h"
#include "platform/media/MoviePlaybackRun.h"
#include "tests/media/PlayerFixture.h"

namespace tandor::playertest {
namespace {

// The display side of the platform player: records the calls it gets.
class RecordingDisplay : public MoviePlayerDisplayProtocol {
 public:
  void updateDuration(QMControlProtocol& player) override { duration = player.duration(); }
  void playbackFinished(QMControlProtocol&) override { ++finished; }
  double duration = -1;
  int finished = 0;
};

class MPMoviePlayerController2Test : public PlayerFixture {
 protected:
  std::shared_ptr<RecordingDisplay> display = std::make_shared<RecordingDisplay>();
};

// The middle pixel's red and green, to tell the red first half from the green second half.
bool isRed(const platform::RGBAImage& picture) {
  if (picture.isEmpty()) return false;
  const std::uint8_t* p = picture.pixels.data() + ((picture.height / 2) * picture.width + picture.width / 2) * 4;
  return p[0] > 150 && p[1] < 100;
}

TEST_F(MPMoviePlayerController2Test, AnMp4PlaysToTheEndWithItsNotificationsAndAPreviewOnce) {
  fs::path mp4 = movie("clip.mp4", 11);
  auto wrapper = MPMoviePlayerController2::create(mp4.string());
  wrapper->setDelegate(display);
  int stateChanges = 0;
  auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      platform::MPMoviePlayerPlaybackStateDidChangeNotification, wrapper->player().get(),
      [&](const platform::Notification&) { ++stateChanges; });
  // Another player's end is not this one's.
  auto other = platform::MoviePlayerController::create("/nowhere.mp4");
  platform::NotificationCenter::defaultCenter().post(platform::MPMoviePlayerPlaybackDidFinishNotification, other.get());
  EXPECT_EQ(display->finished, 0);

  wrapper->play();
  EXPECT_TRUE(wrapper->isPlaying());
  EXPECT_EQ(stateChanges, 1);
  ASSERT_TRUE(runUntil([&] { return display->duration > 0; }));
  EXPECT_NEAR(display->duration, 11, 0.2);
  ASSERT_TRUE(runUntil([&] { return !wrapper->player()->view()->picture().isEmpty(); }));
  EXPECT_TRUE(isRed(wrapper->player()->view()->picture().toRGBA()));
  EXPECT_EQ(wrapper->player()->view()->picture().width, 160);

  // The preview is taken once playback passes its time (5 to 9.9 s).
  const std::string preview = CommonUtils::previewFilename(mp4.string());
  EXPECT_FALSE(fs::exists(preview));
  wrapper->setCurrentPlaybackTime(wrapper->previewTime() - 0.2);
  ASSERT_TRUE(runUntil([&] { return fs::exists(preview); }));

  // Seeking into the second half shows its colour; then the end.
  wrapper->setCurrentPlaybackTime(10);
  ASSERT_TRUE(runUntil([&] { return wrapper->currentPlaybackTime() > 10.2; }));
  // The picture follows once the video thread has decoded up to the new place, which on a slow
  // machine (a sanitizer build) comes after the time has run on a while.
  EXPECT_TRUE(runUntil([&] {
    const auto& picture = wrapper->player()->view()->picture();
    return !picture.isEmpty() && !isRed(picture.toRGBA());
  }));
  ASSERT_TRUE(runUntil([&] { return display->finished == 1; }));
  EXPECT_FALSE(wrapper->isPlaying());
  EXPECT_EQ(wrapper->player()->playbackState(), platform::MoviePlaybackState::Stopped);

  platform::writeFileAtomically(preview, std::string_view("kept"));
  auto again = MPMoviePlayerController2::create(mp4.string());
  again->play();
  again->setCurrentPlaybackTime(10.5);
  ASSERT_TRUE(runUntil([&] { return again->player()->playbackState() == platform::MoviePlaybackState::Stopped; }));
  EXPECT_EQ(platform::readFile(preview), platform::Data({'k', 'e', 'p', 't'}));
}

TEST_F(MPMoviePlayerController2Test, PauseHoldsThePositionAndAMissingFileFinishesAtOnce) {
  auto wrapper = MPMoviePlayerController2::create(movie("pause.mp4", 4).string());
  wrapper->setDelegate(display);
  wrapper->play();
  ASSERT_TRUE(runUntil([&] { return wrapper->currentPlaybackTime() > 0.5; }));
  wrapper->pause();
  EXPECT_FALSE(wrapper->isPlaying());
  double held = wrapper->currentPlaybackTime();
  platform::RunLoop::main().poll();
  EXPECT_EQ(wrapper->currentPlaybackTime(), held);
  wrapper->play();
  ASSERT_TRUE(runUntil([&] { return wrapper->currentPlaybackTime() > held + 0.3; }));
  wrapper->stop();
  EXPECT_EQ(wrapper->currentPlaybackTime(), 0);

  auto missing = MPMoviePlayerController2::create(file("missing.mp4").string());
  missing->setDelegate(display);
  int before = display->finished;
  missing->play();
  ASSERT_TRUE(runUntil([&] { return display->finished > before; }));
  EXPECT_FALSE(missing->isPlaying());
}

TEST_F(MPMoviePlayerController2Test, SeekAndPauseKeepTheirPositionWithKeyFramesFarApart) {
  // Ten seconds, red then green, with key pictures 8 s apart: at 0 and at 8 s.
  const fs::path mp4 = file("far keys.mp4");
  ASSERT_TRUE(encode(mediatest::colourSequence({mediatest::kColours[0], mediatest::kColours[1]}, 5, 160, 120) +
                         mediatest::tone(10, 48000) + " -map '[v]' -map 2:a -c:v libx264 -g 80 -bf 0 -c:a aac",
                     mp4));
  auto wrapper = MPMoviePlayerController2::create(fileURL(mp4.string()));
  wrapper->setDelegate(display);
  wrapper->play();
  ASSERT_TRUE(runUntil([&] { return wrapper->currentPlaybackTime() > 0.3; }));
  // A seek shows the asked place, decoded from the key picture at 0 s.
  wrapper->setCurrentPlaybackTime(6.5);
  double earliest = 10;
  ASSERT_TRUE(runUntil([&] {
    earliest = std::min(earliest, wrapper->currentPlaybackTime());
    return wrapper->currentPlaybackTime() > 6.8;
  }));
  EXPECT_GE(earliest, 6.5);
  EXPECT_FALSE(isRed(wrapper->player()->view()->picture().toRGBA()));
  // Pausing and playing on resumes at the paused place, far from any key picture.
  wrapper->pause();
  const double pausedAt = wrapper->currentPlaybackTime();
  wrapper->play();
  earliest = 10;
  ASSERT_TRUE(runUntil([&] {
    earliest = std::min(earliest, wrapper->currentPlaybackTime());
    return wrapper->currentPlaybackTime() > pausedAt + 0.3;
  }));
  EXPECT_GE(earliest, pausedAt);
  wrapper->stop();
}

// Which picture of a movie made by `countingMovie` this is: its grey level counts the pictures.
long pictureNumber(const platform::ScreenImage& picture) {
  const std::uint32_t green = picture.pixel(picture.width / 2, picture.height / 2) >> 16 & 0xFF;
  // Back from the limited-range grey that the conversion widened to full range.
  return std::lround((green * 219.0 / 255 + 16) / 6);
}

TEST_F(MPMoviePlayerController2Test, ARunFromAStartTimeShowsThePictureThereFirstAndNeverGoesBack) {
  // Four seconds at 10 pictures a second, each a grey 6 levels lighter than the one before,
  // with one key picture (at 0) and bidirectional pictures: everything before a start time is
  // decoded only to reach it.
  const fs::path mp4 = file("counting.mp4");
  ASSERT_TRUE(
      encode("-f lavfi -i 'color=c=black:s=640x360:r=10:d=4,format=yuv420p,geq=lum=N*6:cb=128:cr=128' "
             "-c:v libx264 -g 100 -bf 2 -crf 1 -an",
             mp4));
  for (double start : {2.35, 3.0}) {
    SCOPED_TRACE(start);
    platform::MoviePlaybackRun run(mp4.string(), start, {});
    run.start();
    // Asked without pause from the start, as a display would ask, so that no picture the run
    // offers before the one at the start time goes unseen.
    std::optional<platform::MoviePlaybackRun::TimedPicture> first;
    testsupport::waitUntil([&] { return (first = run.takePictureDueAt(start)).has_value(); }, testsupport::kPatience,
                           std::chrono::steady_clock::duration::zero());
    ASSERT_TRUE(first);
    const long atStart = std::lround(std::floor(start * 10 + 1e-6));
    EXPECT_EQ(pictureNumber(first->picture), atStart);
    // Then asked as the display asks, at the run's own clock: the run may pass over pictures
    // that come late (a slow machine), but each one it shows is the one for its time, later than
    // the one before, up to the last picture, which is never passed over.
    long last = pictureNumber(first->picture);
    double lastTime = first->time;
    constexpr long kLastPicture = 39;
    while (last < kLastPicture) {
      std::optional<platform::MoviePlaybackRun::TimedPicture> next;
      ASSERT_TRUE(testsupport::waitUntil([&] {
        const std::optional<double> clock = run.position();
        return clock && (next = run.takePictureDueAt(*clock)).has_value();
      })) << "after picture "
          << last;
      EXPECT_GT(next->time, lastTime);
      EXPECT_EQ(pictureNumber(next->picture), std::lround(next->time * 10)) << "at " << next->time;
      EXPECT_GT(pictureNumber(next->picture), last) << "at " << next->time;
      last = pictureNumber(next->picture);
      lastTime = next->time;
    }
  }
}

// An output that takes as long as its sound lasts by the real clock, and that the test can
// stall, as a busy sound device does: while stalled, nothing is heard.
class StallingSink : public platform::AudioSink {
 public:
  std::unique_ptr<platform::AudioOutput> openOutput(platform::PcmFormat wanted) override {
    return std::make_unique<Output>(wanted, state_);
  }
  void setStalled(bool stalled) {
    {
      std::lock_guard lock(state_->mutex);
      state_->stalled = stalled;
    }
    state_->changed.notify_all();
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool stalled = false;
  };
  class Output : public platform::AudioOutput {
   public:
    Output(platform::PcmFormat format, std::shared_ptr<State> state) : format_(format), state_(std::move(state)) {}
    platform::PcmFormat format() const override { return format_; }
    bool play(std::span<const std::int16_t> samples) override {
      std::unique_lock lock(state_->mutex);
      state_->changed.wait(lock, [&] { return interrupted_ || !state_->stalled; });
      const auto lasts = std::chrono::duration<double>(static_cast<double>(samples.size() / 2) / format_.sampleRate);
      state_->changed.wait_for(lock, lasts, [&] { return interrupted_; });
      return !interrupted_;
    }
    void interrupt() override {
      {
        std::lock_guard lock(state_->mutex);
        interrupted_ = true;
      }
      state_->changed.notify_all();
    }
    void resume() override {
      std::lock_guard lock(state_->mutex);
      interrupted_ = false;
    }

   private:
    platform::PcmFormat format_;
    std::shared_ptr<State> state_;
    bool interrupted_ = false;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

TEST_F(MPMoviePlayerController2Test, TheClockFollowsTheSoundHeardThroughAStall) {
  auto sink = std::make_shared<StallingSink>();
  platform::AudioSink::setShared(sink);
  auto player = platform::MoviePlayerController::create(movie("stall.mp4", 6).string());
  player->play();
  ASSERT_TRUE(runUntil([&] { return player->currentPlaybackTime() > 1.0; }));
  // While the device is stalled the clock (and so the pictures) waits for the sound, at most
  // to the end of the buffer being played.
  sink->setStalled(true);
  const double stalledAt = player->currentPlaybackTime();
  // The stall lasts this long whatever else happens.
  platform::RunLoop::main().runUntil([] { return false; }, platform::seconds(0.8));
  const double afterStall = player->currentPlaybackTime();
  EXPECT_LT(afterStall - stalledAt, 0.3);
  // Once the sound plays on, so does the clock, from where the sound is (no jump by the stall).
  sink->setStalled(false);
  EXPECT_LT(player->currentPlaybackTime() - afterStall, 0.15);
  EXPECT_TRUE(runUntil([&] { return player->currentPlaybackTime() > afterStall + 0.3; }));
  player->stop();
  platform::AudioSink::setShared(nullptr);
}

TEST_F(MPMoviePlayerController2Test, AThumbnailAtATimeIsTheKeyFrameBeforeIt) {
  fs::path mp4 = movie("thumb.mp4", 4);
  auto player = platform::MoviePlayerController::create(mp4.string());
  auto early = player->thumbnailImageAtTime(1, platform::MovieTimeOption::NearestKeyFrame);
  auto late = player->thumbnailImageAtTime(3.5, platform::MovieTimeOption::NearestKeyFrame);
  ASSERT_TRUE(early && late);
  EXPECT_EQ(early->width, 160);
  EXPECT_EQ(early->height, 120);
  platform::RGBAImage earlyImage{early->width, early->height, early->bytes};
  platform::RGBAImage lateImage{late->width, late->height, late->bytes};
  EXPECT_TRUE(isRed(earlyImage));
  EXPECT_FALSE(isRed(lateImage));
  EXPECT_FALSE(platform::MovieThumbnails::thumbnailImageAtTime(file("none.mp4").string(), 1,
                                                               platform::MovieTimeOption::NearestKeyFrame));
}

}  // namespace
}  // namespace tandor::playertest

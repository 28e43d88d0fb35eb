#include "session/playback/SoundPlayer.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/audio/WavFileSink.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/ClockSteps.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

using namespace tandor;
using audiotest::Bytes;
using audiotest::SilentFrame;
using platform::RunLoop;

namespace {

// MP3 at 44.1 kHz, 1152 frames a packet: every queued buffer counts as 6 x 1152 / 44100 s.
constexpr double kBufferSeconds = 6 * 1152 / 44100.0;

class SoundPlayerTest : public ::testing::Test {
 protected:
  // Packets of `frame` (208 bytes by default: six fill one buffer).
  void feedPackets(int count, SilentFrame frame = {}) {
    Bytes bytes;
    for (int i = 0; i < count; ++i) {
      auto f = audiotest::silentFrame(frame);
      bytes.insert(bytes.end(), f.begin(), f.end());
    }
    // The parser takes a frame as soon as it is whole once it has seen two in a row; the
    // first payload brings a second header along so that its last frame counts at once.
    if (!primed_) {
      auto next = audiotest::silentFrame(frame);
      pendingHeader_ = Bytes(next.begin(), next.begin() + 4);
      bytes.insert(bytes.end(), pendingHeader_.begin(), pendingHeader_.end());
      primed_ = true;
      player->playBufferWithSize(bytes.data(), static_cast<std::int32_t>(bytes.size()));
      return;
    }
    // Later payloads: the header already sent starts the first frame.
    bytes.erase(bytes.begin(), bytes.begin() + 4);
    bytes.insert(bytes.end(), pendingHeader_.begin(), pendingHeader_.end());
    player->playBufferWithSize(bytes.data(), static_cast<std::int32_t>(bytes.size()));
  }
  void feedBuffers(int count) { feedPackets(6 * count); }

  bool playUntil(const std::function<bool()>& done, double limitSeconds = 5.0) {
    return audiotest::playUntil(clock, done, limitSeconds);
  }
  void newPlayer() {
    player = std::make_unique<SoundPlayer>();
    primed_ = false;
  }

  void SetUp() override { platform::Application::shared().launch(); }

  platform::ManualClock clock;
  std::unique_ptr<SoundPlayer> player = std::make_unique<SoundPlayer>();

 private:
  bool primed_ = false;
  Bytes pendingHeader_;
};

TEST_F(SoundPlayerTest, PlaybackStartsOnceMoreThanTheSmallerOfTargetAndHalfASecondIsQueued) {
  struct Case {
    double target;
    int startingBuffer;
  };
  // With a 0.5 s target the third buffer (0.470 s) is not enough, the fourth (0.627 s) is.
  const Case cases[] = {{0.5, 4}, {2.0, 4}, {0.3, 2}, {0.1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("target " + std::to_string(c.target));
    newPlayer();
    player->setAudioBufferInSec(c.target);
    for (int k = 1; k <= c.startingBuffer; ++k) {
      feedBuffers(1);
      EXPECT_EQ(player->numAudioBuffersFree(), SoundPlayer::kNumberOfBuffers - k);
      EXPECT_EQ(player->audioStarted(), k == c.startingBuffer) << "after buffer " << k;
    }
    EXPECT_DOUBLE_EQ(player->packetDuration(), 1152 / 44100.0);
    EXPECT_TRUE(player->audioQueue()->isRunning());
  }
}

TEST_F(SoundPlayerTest, APacketThatDoesNotFitStartsANewBufferAndABufferHoldsAtMostSixPackets) {
  struct Case {
    int bitrateIndex;  // MPEG-1 at 44.1 kHz
    int packets;
    int buffersQueued;
  };
  const Case cases[] = {
      {9, 3, 0}, {9, 4, 1}, {9, 7, 2},   // 417 bytes: three fit in 1500, the fourth starts a new buffer
      {1, 5, 0}, {1, 6, 1}, {1, 12, 2},  // 104 bytes: the sixth closes the buffer with room to spare
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.packets) + " packets at bitrate index " + std::to_string(c.bitrateIndex));
    newPlayer();
    feedPackets(c.packets, {.bitrateIndex = c.bitrateIndex});
    EXPECT_EQ(player->numAudioBuffersFree(), SoundPlayer::kNumberOfBuffers - c.buffersQueued);
  }
}

TEST_F(SoundPlayerTest, TheRateFollowsTheQueuedAudioAcrossTheBounds) {
  player->setAudioBufferInSec(0.5);
  struct Step {
    int state;
    double rate;
  };
  // Queued after buffer k is k x 0.157 s: below 0.5 slower, above 1.0 faster, normal between.
  const Step steps[] = {{2, 0.95}, {2, 0.95}, {2, 0.95}, {0, 1.0}, {0, 1.0}, {0, 1.0}, {1, 1.05}, {1, 1.05}, {1, 1.05}};
  for (std::size_t k = 0; k < std::size(steps); ++k) {
    feedBuffers(1);
    EXPECT_EQ(player->playerState(), steps[k].state) << "after buffer " << k + 1;
    EXPECT_DOUBLE_EQ(player->audioQueue()->playbackRate(), steps[k].rate) << "after buffer " << k + 1;
  }
  // Everything handed back: one buffer is below the target again.
  player->stopAudio();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player->numAudioBuffersFree() == SoundPlayer::kNumberOfBuffers; },
                                       testsupport::kPatience));
  feedBuffers(1);
  EXPECT_EQ(player->playerState(), 2);
  EXPECT_DOUBLE_EQ(player->audioQueue()->playbackRate(), 0.95);
}

TEST_F(SoundPlayerTest, WhileTheUserInteractsMoreThanOneAndAHalfSecondsQueuedIsFlushed) {
  player->hasInteraction();
  for (int k = 1; k <= 9; ++k) {
    feedBuffers(1);
    double queued = k * kBufferSeconds;
    // Up to 0.5 s normal, up to 1.5 s faster; the start at the fourth buffer sets the state
    // back to normal without touching the rate.
    int expectedState = queued <= 0.5 || k == 4 ? 0 : 1;
    EXPECT_EQ(player->playerState(), expectedState) << "after buffer " << k;
    EXPECT_DOUBLE_EQ(player->audioQueue()->playbackRate(), queued <= 0.5 ? 1.0 : 1.05) << "after buffer " << k;
  }
  EXPECT_TRUE(player->audioStarted());
  // The tenth makes 1.567 s: the queue is stopped, its sound dropped, and it starts again empty.
  feedBuffers(1);
  EXPECT_EQ(player->playerState(), 0);
  EXPECT_DOUBLE_EQ(player->audioQueue()->playbackRate(), 1.0);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player->numAudioBuffersFree() == SoundPlayer::kNumberOfBuffers; },
                                       testsupport::kPatience))
      << "the clock stands still: only a flush gives the buffers back";
  EXPECT_FALSE(player->audioStarted());
  EXPECT_EQ(player->currentDelay(), 0);
}

TEST_F(SoundPlayerTest, InteractionLastsThreeSecondsAfterTheLastInputThenTheStateTurnsFaster) {
  feedBuffers(1);
  ASSERT_DOUBLE_EQ(player->audioQueue()->playbackRate(), 0.95);
  for (int i = 0; i < 5; ++i) {
    player->hasInteraction();
    clock.advanceSeconds(1.0);
    EXPECT_TRUE(player->isInteracting()) << "input " << i;
  }
  clock.advanceSeconds(1.9);  // 2.9 s after the last input
  EXPECT_TRUE(player->isInteracting());
  clock.advanceSeconds(0.1);
  EXPECT_FALSE(player->isInteracting());
  EXPECT_EQ(player->playerState(), 1);
  EXPECT_DOUBLE_EQ(player->audioQueue()->playbackRate(), 0.95) << "the rate waits for the next buffer";
}

TEST_F(SoundPlayerTest, PayloadsWhileTheApplicationIsInactiveOrInTheBackgroundAreDropped) {
  auto& application = platform::Application::shared();
  struct Case {
    const char* name;
    std::function<void()> leave;
  } cases[] = {
      {"inactive", [&] { application.resignActive(); }},
      {"background", [&] { application.enterBackground(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    newPlayer();
    c.leave();
    feedBuffers(5);
    EXPECT_EQ(player->numAudioBuffersFree(), SoundPlayer::kNumberOfBuffers);
    EXPECT_FALSE(player->audioStarted());
    application.launch();
    ASSERT_EQ(application.applicationState(), platform::ApplicationState::Active);
    feedBuffers(1);
    EXPECT_EQ(player->numAudioBuffersFree(), SoundPlayer::kNumberOfBuffers - 1);
  }
}

TEST_F(SoundPlayerTest, AStoppedQueueStartsAgainAtTheNextQualifyingBuffer) {
  for (bool ranDry : {true, false}) {
    SCOPED_TRACE(ranDry ? "ran dry" : "stopAudio");
    newPlayer();
    feedBuffers(4);
    ASSERT_TRUE(player->audioStarted());
    if (ranDry) {
      ASSERT_TRUE(playUntil([&] { return player->numAudioBuffersFree() == SoundPlayer::kNumberOfBuffers; }));
    } else {
      player->stopAudio();
      ASSERT_TRUE(RunLoop::main().runUntil(
          [&] { return player->numAudioBuffersFree() == SoundPlayer::kNumberOfBuffers; }, testsupport::kPatience));
    }
    EXPECT_FALSE(player->audioStarted());
    EXPECT_FALSE(player->audioQueue()->isRunning());
    EXPECT_EQ(player->currentDelay(), 0);
    feedBuffers(3);
    EXPECT_FALSE(player->audioStarted());
    feedBuffers(1);
    EXPECT_TRUE(player->audioStarted());
    EXPECT_TRUE(player->audioQueue()->isRunning());
  }
}

TEST_F(SoundPlayerTest, PacketsAreDroppedWhileTheMeasuredDelayExceedsTheTargetByHalfASecond) {
  player->setAudioBufferInSec(0.5);
  feedBuffers(10);  // 1.567 s queued at once
  // Each buffer comes back when its sound has played: the later ones have waited over 1.0 s.
  ASSERT_TRUE(playUntil([&] { return player->currentDelay() > 1.0; }));
  ASSERT_LT(player->numAudioBuffersFree(), SoundPlayer::kNumberOfBuffers);
  int free = player->numAudioBuffersFree();
  feedBuffers(1);
  EXPECT_EQ(player->numAudioBuffersFree(), free) << "dropped";

  // Once the queue has run dry the delay is 0 again and packets are taken.
  ASSERT_TRUE(playUntil([&] { return player->numAudioBuffersFree() == SoundPlayer::kNumberOfBuffers; }));
  feedBuffers(1);
  EXPECT_EQ(player->numAudioBuffersFree(), SoundPlayer::kNumberOfBuffers - 1);
}

TEST_F(SoundPlayerTest, APacketLargerThanABufferIsDropped) {
  // Free-format frames can be longer than any buffer.
  feedPackets(8, {.bitrateIndex = 0, .freeFormatSize = 1600});
  ASSERT_TRUE(player->audioQueue());
  EXPECT_EQ(player->numAudioBuffersFree(), SoundPlayer::kNumberOfBuffers);
}

TEST_F(SoundPlayerTest, ABufferOfTheRingThatIsStillQueuedIsNotWrittenOver) {
  // A WAV sink shows when the first buffer has begun to play; the clock stands still, so it
  // never finishes.
  testsupport::TempHome home;
  std::string error;
  auto path = home.path() / "ring.wav";
  platform::AudioSink::setShared(platform::WavFileSink::create(path, error));
  newPlayer();
  feedBuffers(4);  // playback starts
  platform::AudioSink::setShared(nullptr);
  ASSERT_TRUE(RunLoop::main().runUntil(
      [&] {
        auto wav = audiotest::readWav(path);
        return wav && !wav->samples.empty();
      },
      testsupport::kPatience));
  feedBuffers(SoundPlayer::kNumberOfBuffers - 4);  // every buffer queued; the ring is back at the first
  ASSERT_EQ(player->numAudioBuffersFree(), 0);
  // A stop hands the waiting buffers back before the one that was playing, the first.
  player->stopAudio();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player->numAudioBuffersFree() >= 1; }, testsupport::kPatience));
  int free = player->numAudioBuffersFree();
  ASSERT_LT(free, SoundPlayer::kNumberOfBuffers);
  feedBuffers(1);
  EXPECT_EQ(player->numAudioBuffersFree(), free) << "the packets are dropped, the first buffer left alone";

  ASSERT_TRUE(RunLoop::main().runUntil([&] { return player->numAudioBuffersFree() == SoundPlayer::kNumberOfBuffers; },
                                       testsupport::kPatience));
  feedBuffers(1);
  EXPECT_EQ(player->numAudioBuffersFree(), SoundPlayer::kNumberOfBuffers - 1);
}

TEST_F(SoundPlayerTest, StopDisposesOfQueueAndParserAndTheNextPayloadStartsAfresh) {
  feedBuffers(4);
  player->stop();
  EXPECT_FALSE(player->audioQueue());
  EXPECT_FALSE(player->audioStarted());
  feedPackets(12);  // a fresh parser: the first frame, its header sent earlier, is skipped as junk
  EXPECT_TRUE(player->audioQueue());
  EXPECT_EQ(player->numAudioBuffersFree(), SoundPlayer::kNumberOfBuffers - 1);
}

TEST(SoundPlayerEndToEnd, AOneSecondToneComesOutOfTheWavSinkAtItsFrequency) {
  testsupport::TempHome home;
  platform::Application::shared().launch();
  platform::ManualClock clock;
  std::string error;
  auto path = home.path() / "session.wav";
  auto sink = platform::WavFileSink::create(path, error);
  ASSERT_TRUE(sink) << error;
  platform::AudioSink::setShared(sink);

  auto packets = audiotest::encodeToneMp3(1.0, 1000.0);
  auto stream = audiotest::concatenate(packets);
  {
    SoundPlayer player;
    std::mt19937 random(11);
    std::uniform_int_distribution<std::size_t> pieceLength(1, 600);
    for (std::size_t at = 0; at < stream.size();) {
      std::size_t n = std::min(pieceLength(random), stream.size() - at);
      player.playBufferWithSize(stream.data() + at, static_cast<std::int32_t>(n));
      at += n;
    }
    ASSERT_TRUE(player.audioStarted());
    // The sink plays by the test's clock on a thread of its own, which a busy machine may hold
    // back for a while after each step.
    testsupport::stepClockUntil(
        clock, [&] { return player.numAudioBuffersFree() == SoundPlayer::kNumberOfBuffers; }, 0.05, 5.0);
    EXPECT_EQ(player.numAudioBuffersFree(), SoundPlayer::kNumberOfBuffers);
    EXPECT_FALSE(player.audioStarted());
  }
  platform::AudioSink::setShared(nullptr);

  auto wav = audiotest::readWav(path);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->sampleRate, 44100);
  // Whole buffers only: the last few packets wait in the buffer being filled.
  EXPECT_GT(wav->seconds(), 0.85);
  EXPECT_LT(wav->seconds(), 1.05);
  EXPECT_NEAR(audiotest::measuredFrequency(*wav), 1000.0, 20.0);
}

TEST_F(SoundPlayerTest, AStreamThatChangesItsSampleRateAndChannelsMidwayPlaysOnInTheNewFormat) {
  Bytes stream;
  for (const auto& packet : audiotest::encodeToneMp3(1.0, 440, 44100, 1))
    stream.insert(stream.end(), packet.begin(), packet.end());
  for (const auto& packet : audiotest::encodeToneMp3(2.0, 440, 32000, 2))
    stream.insert(stream.end(), packet.begin(), packet.end());
  for (std::size_t at = 0; at < stream.size(); at += 1000) {
    player->playBufferWithSize(stream.data() + at,
                               static_cast<std::int32_t>(std::min<std::size_t>(1000, stream.size() - at)));
    if (at == 10000) {
      EXPECT_DOUBLE_EQ(player->packetDuration(), 1152 / 44100.0);
    }
  }
  ASSERT_NE(player->audioQueue(), nullptr);
  EXPECT_DOUBLE_EQ(player->packetDuration(), 1152 / 32000.0);
  EXPECT_LT(player->numAudioBuffersFree(), SoundPlayer::kNumberOfBuffers) << "the new format's sound is queued";
}

}  // namespace

/*
 * Checks how a sink is chosen by name and how the WAV sink treats sound in differing formats. The
 * first test runs choices through both the syntax check and the actual opening, which can
 * disagree. The second plays two buffers through separate queues into one sink, moving a manual
 * clock and the main run loop by turns until the buffer comes back.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioQueue.h"
#include "platform/audio/AudioSinks.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/audio/WavFileSink.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/TempHome.h"

using namespace platform;

TEST(AudioSinks, TheCommandLineChoiceNamesTheSink) {
  testsupport::TempHome home;
  auto file = home.path() / "sound.wav";
  struct Case {
    std::string choice;
    bool valid;
    // Apart from valid, because a well-formed choice can still fail to open, as with a WAV path in
    // a folder that does not exist.
    bool opens;
  };
  const Case cases[] = {
      {"null", true, true},
      {"wav:" + file.string(), true, true},
      {"wav:" + (home.path() / "missing" / "x.wav").string(), true, false},
      {"wav:", false, false},
      {"pulse", true, true},  // without a server: the null sink
      {"alsa", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    EXPECT_EQ(isAudioSinkChoice(c.choice), c.valid);
    std::string error;
    auto sink = openAudioSink(c.choice, error);
    EXPECT_EQ(sink != nullptr, c.opens);
    // An error text is given exactly when no sink is returned.
    EXPECT_EQ(error.empty(), c.opens) << error;
  }
  // The WAV file exists from the start, as a valid empty recording.
  auto empty = audiotest::readWav(file);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->samples.empty());
  // The RIFF size leaves out its own first 8 bytes, so a bare 44-byte header counts 36.
  EXPECT_EQ(empty->riffSize, 36u);
}

TEST(AudioSinks, TheWavFileKeepsTheFirstFormatAndLaterSoundIsConvertedToIt) {
  testsupport::TempHome home;
  ManualClock clock;
  std::string error;
  auto sink = WavFileSink::create(home.path() / "out.wav", error);
  ASSERT_TRUE(sink);
  int played = 0;
  auto playOneBuffer = [&](int rate, std::uint32_t channels, std::size_t frames) {
    auto queue = AudioQueue::newOutput(
        {static_cast<double>(rate), AudioFormatId::LinearPcm, 1, channels}, [&](AudioQueueBuffer*) { ++played; },
        &RunLoop::main(), sink);
    auto* buffer = queue->allocateBuffer(static_cast<std::uint32_t>(frames * channels * 2));
    // Each 16-bit sample becomes 0x1010, or 4112, so the recording is not silent.
    std::fill(buffer->audioData.begin(), buffer->audioData.end(), 0x10);
    buffer->audioDataByteSize = buffer->audioDataBytesCapacity();
    queue->enqueueBuffer(buffer);
    queue->start();
    int before = played;
    // At most 100 steps of 0.05 s, which is 5 s of clock time, so a stuck queue fails the test
    // instead of hanging it.
    for (int step = 0; step < 100 && played == before; ++step) {
      clock.advanceSeconds(0.05);
      RunLoop::main().runUntil([&] { return played > before; }, std::chrono::milliseconds(5));
    }
    ASSERT_GT(played, before);
  };
  playOneBuffer(8000, 1, 800);    // 0.1 s, fixes the file's format
  playOneBuffer(16000, 2, 3200);  // 0.2 s at twice the rate in stereo
  auto wav = audiotest::readWav(home.path() / "out.wav");
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->sampleRate, 8000);
  EXPECT_EQ(wav->channels, 1);
  // 800 / 8000 + 3200 / 16000 = 0.3 s. Written unconverted, the second buffer's 6400 samples would
  // last 0.8 s at the file's rate.
  EXPECT_NEAR(wav->seconds(), 0.3, 0.01);
}

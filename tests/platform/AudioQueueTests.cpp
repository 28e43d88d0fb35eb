/*
 * Plays PCM buffers through an audio queue into a WAV file and reads the file back to see what was
 * heard. The fixture owns the sink, a manual clock and the list of buffers handed back; newQueue
 * ties a queue's callback to that list, and playUntil runs playback until a condition holds. A
 * test allocates and fills buffers, enqueues them, starts the queue and waits on returnedCount
 * before it looks at the file. The callback may run on another thread, so the list is guarded by a
 * mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <numbers>
#include <thread>

#include "platform/audio/AudioQueue.h"
#include "platform/audio/WavFileSink.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

using namespace platform;

namespace {

constexpr int kRate = 8000;

AudioStreamBasicDescription pcmFormat(int rate = kRate, std::uint32_t channels = 1) {
  return {static_cast<double>(rate), AudioFormatId::LinearPcm, 1, channels};
}

// The buffer must have been allocated with at least two bytes per sample, as nothing here checks
// it. Setting audioDataByteSize is what tells the queue how much of the buffer is sound.
void fill(AudioQueueBuffer* buffer, const std::vector<std::int16_t>& samples) {
  std::memcpy(buffer->audioData.data(), samples.data(), samples.size() * 2);
  buffer->audioDataByteSize = static_cast<std::uint32_t>(samples.size() * 2);
}

// Neighbouring samples differ by one, so a lost, repeated or swapped piece shows up in a
// comparison. The last value, from + count - 1, has to stay within 16 bits.
std::vector<std::int16_t> ramp(int from, int count) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(from + i);
  return samples;
}

class AudioQueueTest : public ::testing::Test {
 protected:
  // Also called in the middle of a test to start the recording over at the same path.
  void SetUp() override {
    std::string error;
    sink = WavFileSink::create(wavPath(), error);
    ASSERT_TRUE(sink) << error;
  }
  std::filesystem::path wavPath() const { return home.path() / "out.wav"; }
  // Reads the file anew at each call, so it can be used while the sink is still open. An
  // unreadable file fails the test and yields an empty recording instead of a crash.
  audiotest::Wav wav() const {
    auto read = audiotest::readWav(wavPath());
    EXPECT_TRUE(read);
    return read.value_or(audiotest::Wav{});
  }
  // The callback holds this, so a queue must not outlive the fixture; the tests keep theirs in
  // local variables. A null loop asks for callbacks without a run loop.
  std::unique_ptr<AudioQueue> newQueue(const AudioStreamBasicDescription& format, RunLoop* loop = &RunLoop::main()) {
    return AudioQueue::newOutput(
        format,
        [this](AudioQueueBuffer* buffer) {
          std::lock_guard lock(mutex);
          returned.push_back(buffer);
          onMainThread.push_back(RunLoop::isMainThread());
        },
        loop, sink);
  }
  std::size_t returnedCount() {
    std::lock_guard lock(mutex);
    return returned.size();
  }
  bool playUntil(const std::function<bool()>& done, double limitSeconds = 5.0) {
    return audiotest::playUntil(clock, done, limitSeconds);
  }

  testsupport::TempHome home;
  ManualClock clock;
  std::shared_ptr<WavFileSink> sink;
  std::mutex mutex;
  std::vector<AudioQueueBuffer*> returned;
  std::vector<bool> onMainThread;
};

TEST_F(AudioQueueTest, BuffersPlayInOrderToTheSinkAndComeBackOnTheRunLoop) {
  auto queue = newQueue(pcmFormat());
  ASSERT_TRUE(queue);
  std::vector<AudioQueueBuffer*> buffers;
  std::vector<std::int16_t> expected;
  for (int i = 0; i < 3; ++i) {
    // Room for 1000 samples, of which 800 are filled: the recording matches only if the queue goes
    // by audioDataByteSize and not by the capacity.
    auto* buffer = queue->allocateBuffer(2000);
    auto samples = ramp(1000 * i, 800);
    fill(buffer, samples);
    expected.insert(expected.end(), samples.begin(), samples.end());
    ASSERT_TRUE(queue->enqueueBuffer(buffer));
    buffers.push_back(buffer);
  }
  EXPECT_FALSE(queue->enqueueBuffer(buffers[0])) << "a buffer already queued";
  queue->start();
  ASSERT_TRUE(playUntil([&] { return returnedCount() == 3; }));
  // Read without the lock, since these callbacks run on the main run loop and not on a thread of
  // the queue.
  EXPECT_EQ(returned, buffers);
  EXPECT_EQ(onMainThread, (std::vector<bool>{true, true, true}));
  auto out = wav();
  EXPECT_EQ(out.sampleRate, kRate);
  EXPECT_EQ(out.channels, 1);
  EXPECT_EQ(out.samples, expected);
}

TEST_F(AudioQueueTest, WithoutARunLoopCallbacksComeOnTheQueuesOwnThread) {
  auto queue = newQueue(pcmFormat(), nullptr);
  auto* buffer = queue->allocateBuffer(200);
  fill(buffer, ramp(0, 80));
  queue->enqueueBuffer(buffer);
  queue->start();
  ASSERT_TRUE(playUntil([&] { return returnedCount() == 1; }));
  // The callback ran on another thread here, so the vector is read under the lock.
  std::lock_guard lock(mutex);
  EXPECT_EQ(onMainThread, std::vector<bool>{false});
}

TEST_F(AudioQueueTest, StopHandsBackEveryBufferAtOnceAndTheQueuePlaysAgainAfterStart) {
  auto queue = newQueue(pcmFormat());
  std::vector<AudioQueueBuffer*> buffers;
  for (int i = 0; i < 4; ++i) {
    buffers.push_back(queue->allocateBuffer(2000));
    fill(buffers.back(), ramp(0, 800));  // 0.1 s each
    queue->enqueueBuffer(buffers.back());
  }
  queue->start();
  EXPECT_TRUE(queue->isRunning());
  // The clock stands still: nothing can finish playing, yet stop returns all four.
  queue->stop();
  EXPECT_FALSE(queue->isRunning());
  // The returned buffers are reported through the run loop, so it has to turn before the count can
  // reach four.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return returnedCount() == 4; }, testsupport::kPatience));
  // Compared as sets, which leaves open the order in which stop hands the buffers back.
  EXPECT_EQ(std::set<AudioQueueBuffer*>(returned.begin(), returned.end()),
            std::set<AudioQueueBuffer*>(buffers.begin(), buffers.end()));
  EXPECT_LE(wav().samples.size(), 800u) << "at most the piece that was playing";

  auto marker = ramp(5000, 400);
  fill(buffers[0], marker);
  ASSERT_TRUE(queue->enqueueBuffer(buffers[0]));
  queue->start();
  // Five is the four from stop plus the marker buffer.
  ASSERT_TRUE(playUntil([&] { return returnedCount() == 5; }));
  auto out = wav().samples;
  ASSERT_GE(out.size(), marker.size());
  // Only the end of the file is compared, because up to 800 samples from before the stop may come
  // ahead of the marker.
  EXPECT_TRUE(std::equal(marker.begin(), marker.end(), out.end() - static_cast<std::ptrdiff_t>(marker.size())));
}

TEST_F(AudioQueueTest, PlaybackRateChangesTheLengthAndKeepsThePitch) {
  struct Case {
    bool timePitch;
    double rate;
    double expectedSeconds;
  };
  // The input is one second long, so the expected length is 1 / rate: 0.5 s at rate 2. With
  // time-pitch off the rate is still kept and read back, but the length stays 1 s.
  const Case cases[] = {{true, 2.0, 0.5}, {true, 0.5, 2.0}, {true, 1.05, 1.0 / 1.05}, {false, 2.0, 1.0}};
  constexpr int rate = 44100;
  constexpr double tone = 1000;
  for (const auto& c : cases) {
    SCOPED_TRACE("rate " + std::to_string(c.rate) + (c.timePitch ? "" : " without time-pitch"));
    SetUp();  // a fresh file
    // No lock is needed: the queue of the previous round was local to the loop body and is gone.
    returned.clear();
    auto queue = newQueue(pcmFormat(rate));
    queue->setTimePitchEnabled(c.timePitch);
    queue->setPlaybackRate(c.rate);
    EXPECT_EQ(queue->playbackRate(), c.rate);
    for (int b = 0; b < 10; ++b) {
      std::vector<std::int16_t> samples(rate / 10);
      for (std::size_t i = 0; i < samples.size(); ++i) {
        // Time runs on across buffers (buffer 3 starts at sample 13230), so the sine has no jump
        // at the joins that would disturb the measured frequency.
        double t = static_cast<double>(b * rate / 10 + static_cast<int>(i)) / rate;
        samples[i] = static_cast<std::int16_t>(12000 * std::sin(2 * std::numbers::pi * tone * t));
      }
      auto* buffer = queue->allocateBuffer(static_cast<std::uint32_t>(samples.size() * 2));
      fill(buffer, samples);
      queue->enqueueBuffer(buffer);
    }
    queue->start();
    ASSERT_TRUE(playUntil([&] { return returnedCount() == 10; }, 5.0));
    // When the queue runs dry the tempo change's held-back tail is played too (the filter itself
    // loses a little of the very end).
    playUntil([&] { return wav().seconds() >= c.expectedSeconds * 0.98; }, 1.0);
    auto out = wav();
    EXPECT_NEAR(out.seconds(), c.expectedSeconds, c.expectedSeconds * 0.02);
    // Playing the samples faster without keeping the pitch would give 2000 Hz at rate 2, far
    // outside the 20 Hz allowed.
    EXPECT_NEAR(audiotest::measuredFrequency(out), tone, tone * 0.02);
  }
}

TEST_F(AudioQueueTest, RefusesWhatItCannotPlay) {
  EXPECT_FALSE(newQueue(pcmFormat(0)));
  EXPECT_FALSE(newQueue({44100, AudioFormatId::MpegLayer3, 1152, 0}));
  auto queue = newQueue(pcmFormat());
  auto other = newQueue(pcmFormat());
  auto* buffer = queue->allocateBuffer(100);
  EXPECT_FALSE(other->enqueueBuffer(buffer)) << "a buffer of another queue";
  buffer->audioDataByteSize = 101;
  EXPECT_FALSE(queue->enqueueBuffer(buffer)) << "more bytes than it holds";
  // Back at full capacity the same buffer is accepted, so the refusals above did not leave it
  // marked as queued.
  buffer->audioDataByteSize = 100;
  ASSERT_TRUE(queue->enqueueBuffer(buffer));
  // The queue was never started, so the buffer cannot have been played and returned.
  EXPECT_FALSE(queue->freeBuffer(buffer)) << "still queued";
}

}  // namespace

// The framebuffer engine's MP3 player on the manual clock: buffering before the start, the
// drop of the next buffer after a late one, and pause and resume.
#include <gtest/gtest.h>

#include "platform/audio/NullAudioSink.h"
#include "session/framebuffer/RFBAudioPlayer.h"
#include "tests/support/AudioFixtures.h"
#include "tests/support/Patience.h"

namespace tandor {
namespace {

struct RFBAudioPlayerTest : ::testing::Test {
  RFBAudioPlayerTest() {
    platform::RunLoop::main();
    // 64 kbit/s at 44.1 kHz: about 209 bytes a packet, so a buffer takes six.
    packets = audiotest::encodeToneMp3(20.0, 440);
  }
  // Feeds the next `count` packets.
  void feed(int count) {
    for (int i = 0; i < count; ++i) player.parseBytes(packets.at(next++));
  }

  platform::ManualClock clock;
  RFBAudioPlayer player{std::make_shared<platform::NullAudioSink>()};
  std::vector<audiotest::Bytes> packets;
  std::size_t next = 0;
};

TEST_F(RFBAudioPlayerTest, StartsWhenTheThirdBufferIsQueued) {
  // The parser confirms a frame by the next one's header, so one packet more is fed each time.
  feed(13);
  EXPECT_EQ(player.buffersEnqueued(), 2);
  EXPECT_FALSE(player.isAudioStarted());
  feed(6);
  EXPECT_EQ(player.buffersEnqueued(), 3);
  EXPECT_TRUE(player.isAudioStarted());
}

TEST_F(RFBAudioPlayerTest, ABufferBackLateDropsTheNextFullBuffer) {
  feed(8 * 6 + 1);
  ASSERT_EQ(player.buffersEnqueued(), 8);
  // Each buffer holds about 0.157 s: the sixth comes back about 0.94 s after it was queued.
  ASSERT_TRUE(audiotest::playUntil(clock, [&] { return player.buffersFree() >= 12 + 6; }));
  const int before = player.buffersEnqueued();
  feed(6);
  EXPECT_EQ(player.buffersEnqueued(), before) << "the next full buffer is dropped";
  feed(6);
  EXPECT_EQ(player.buffersEnqueued(), before + 1) << "the one after it is played";
}

TEST_F(RFBAudioPlayerTest, PausedPacketsAreDroppedAndTheQueueStopsWhenDry) {
  feed(3 * 6 + 1);
  ASSERT_TRUE(player.isAudioStarted());
  player.setPauseAudio(true);
  feed(12);
  EXPECT_EQ(player.buffersEnqueued(), 3);
  ASSERT_TRUE(audiotest::playUntil(clock, [&] { return !player.isAudioStarted(); }));
  EXPECT_EQ(player.buffersFree(), RFBAudioPlayer::kBufferCount);
  player.setPauseAudio(false);
  feed(12);
  EXPECT_FALSE(player.isAudioStarted());
  feed(6);
  EXPECT_TRUE(player.isAudioStarted());
}

}  // namespace
}  // namespace tandor

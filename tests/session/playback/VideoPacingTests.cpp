/*
 * Checks the arithmetic that paces video playback, using tables of plain numbers with no decoder,
 * view or clock. Frame rate and buffer time give the number of pictures to hold, which sets both
 * the pool size and the point where display starts. The amount waiting then decides whether
 * decoding goes on, whether playback speeds up or slows down, and how many pictures are dropped.
 */
#include "session/playback/VideoPacing.h"

#include <gtest/gtest.h>

namespace tandor {
namespace {

// The start threshold uses the unrounded product while the frame count rounds down: 25 fps x 0.5 s
// is 12.5, so 12 frames are buffered but display waits for the 13th picture. The pool adds five to
// the rounded count.
TEST(VideoPacing, PoolAndStartThresholdFollowTheBufferCappedAtOneSecond) {
  struct Case {
    double frameRate, buffer;
    int n, pool;
    long startsAt;  // pictures waiting that start the display timer
  } cases[] = {
      {25, 0.5, 12, 17, 13},
      {25, 2.0, 25, 30, 25},  // the pool uses min(2.0, 1.0)
      {30, 0.1, 3, 8, 3},
      {0, 0.5, 0, 5, -1},  // no frame rate: the timer never starts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frameRate << " fps, " << c.buffer << " s");
    EXPECT_EQ(VideoPacing::bufferedFrames(c.frameRate, c.buffer), c.n);
    EXPECT_EQ(VideoPacing::poolSize(c.frameRate, c.buffer), c.pool);
    if (c.startsAt < 0) {
      EXPECT_FALSE(VideoPacing::bufferReady(1000, c.frameRate, c.buffer));
    } else {
      EXPECT_FALSE(VideoPacing::bufferReady(c.startsAt - 1, c.frameRate, c.buffer));
      EXPECT_TRUE(VideoPacing::bufferReady(c.startsAt, c.frameRate, c.buffer));
    }
  }
}

// A capped pool must lower the start threshold with it. At 1000 fps and 0.5 s the display would
// otherwise wait for 500 pictures, more than the pool can hold, and never start.
TEST(VideoPacing, ThePoolStaysBoundedByCountAndBytesWhateverTheDeclaredFrameRate) {
  constexpr std::size_t k720p = 1280 * 720 * 3 / 2, k4k = 3840 * 2160 * 3 / 2, kHuge = 16384 * 16384 * 3 / 2;
  struct Case {
    double frameRate, buffer;
    std::size_t pictureBytes;
    int pool;
    long startsAt;
  } cases[] = {
      {1000, 0.5, k720p, VideoPacing::kMaxPoolPictures, VideoPacing::kMaxPoolPictures - 5},
      {1e9, 1.0, 0, VideoPacing::kMaxPoolPictures, VideoPacing::kMaxPoolPictures - 5},
      {60, 1.0, k4k, static_cast<int>(VideoPacing::kMaxPoolBytes / k4k),
       static_cast<long>(VideoPacing::kMaxPoolBytes / k4k) - 5},
      {25, 0.5, kHuge, 5, 1},    // never fewer than five; one waiting picture starts the display
      {25, 0.5, k720p, 17, 13},  // within the bounds nothing changes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frameRate << " fps, " << c.pictureBytes << " bytes");
    EXPECT_EQ(VideoPacing::poolSize(c.frameRate, c.buffer, c.pictureBytes), c.pool);
    EXPECT_EQ(VideoPacing::bufferedFrames(c.frameRate, c.buffer, c.pictureBytes), c.pool - 5);
    EXPECT_FALSE(VideoPacing::bufferReady(c.startsAt - 1, c.frameRate, c.buffer, c.pictureBytes));
    EXPECT_TRUE(VideoPacing::bufferReady(c.startsAt, c.frameRate, c.buffer, c.pictureBytes));
  }
}

// With 12 buffered frames, decoding pauses at 15 waiting pictures, but more than 30 packets
// override that limit. Without a packet there is nothing to decode.
TEST(VideoPacing, DecodingPausesWhileTheDisplayIsFullUnlessPacketsPileUp) {
  struct Case {
    long packets, pictures;
    bool decode;
  } cases[] = {
      {0, 0, false},   {1, 0, true},   {1, 14, true},  {1, 15, false},
      {30, 15, false}, {31, 15, true}, {31, 40, true}, {5, 16, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.packets << " packets, " << c.pictures << " pictures");
    EXPECT_EQ(VideoPacing::shouldDecode(c.packets, c.pictures, 12), c.decode);
  }
}

TEST(VideoPacing, PaceFollowsTheBufferedVideo) {
  using S = PlayerState;
  struct Case {
    S from;
    double buffered;
    S to;
  } cases[] = {
      {S::Normal, 0.44, S::Slow}, {S::Normal, 0.46, S::Normal}, {S::Normal, 0.54, S::Normal},
      {S::Normal, 0.56, S::Fast}, {S::Slow, 0.49, S::Slow},     {S::Slow, 0.5, S::Normal},
      {S::Fast, 0.51, S::Fast},   {S::Fast, 0.5, S::Normal},    {S::Slow, 2.0, S::Normal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.from) << " with " << c.buffered << " s");
    EXPECT_EQ(VideoPacing::nextState(c.from, c.buffered, 0.5), c.to);
  }
}

TEST(VideoPacing, IntervalShrinksWhenFastAndGrowsWhenSlow) {
  EXPECT_DOUBLE_EQ(VideoPacing::timerInterval(25, PlayerState::Normal, 0.1), 0.04);
  EXPECT_DOUBLE_EQ(VideoPacing::timerInterval(25, PlayerState::Fast, 0.1), 0.036);
  EXPECT_DOUBLE_EQ(VideoPacing::timerInterval(25, PlayerState::Slow, 0.1), 0.044);
}

// At 25 fps and 0.5 s, 13 pictures may wait, so 20 lose 7. The one-second cap does not apply here:
// with 2.0 s, 51 of 60 stay.
TEST(VideoPacing, DropsPicturesBeyondTheTargetPlusMargin) {
  struct Case {
    long waiting;
    double buffer;
    long dropped;
  } cases[] = {{13, 0.5, 0}, {14, 0.5, 1}, {20, 0.5, 7}, {0, 0.5, 0}, {60, 2.0, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.waiting << " waiting, " << c.buffer << " s");
    EXPECT_EQ(VideoPacing::excessPictures(c.waiting, 25, c.buffer), c.dropped);
  }
  EXPECT_EQ(VideoPacing::excessPictures(100, 0, 0.5), 0);
}

}  // namespace
}  // namespace tandor

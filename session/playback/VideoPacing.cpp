/*
 * Turns frame rate, buffer target and picture size into the decoder's decisions: how many pictures
 * to hold, when to decode, when to start showing and at what pace. Pool size and start threshold
 * share one bound, so the threshold cannot ask for more pictures than the pool holds. Nothing is
 * kept between calls: the current pace is passed in and the next one returned.
 */
#include "session/playback/VideoPacing.h"

#include <algorithm>

namespace tandor {

double VideoPacing::poolBufferSeconds(double bufferTimeInSec) { return std::min(bufferTimeInSec, 1.0); }

namespace {
constexpr int kPoolMargin = 5;

// The most pictures that make up the buffer within the pool's bounds.
int boundedFrames(std::size_t pictureBytes) {
  int pictures = VideoPacing::kMaxPoolPictures;
  if (pictureBytes > 0) {
    // Pictures of 3,110,400 bytes fit 43 times into 128 MiB, which leaves 38 for the buffer after
    // the margin.
    pictures = static_cast<int>(std::min<std::size_t>(pictures, VideoPacing::kMaxPoolBytes / pictureBytes));
  }
  return std::max(0, pictures - kPoolMargin);
}

// N as the frame rate and buffer time ask, unbounded (negative rates give 0).
double wantedFrames(double frameRate, double bufferTimeInSec) {
  double frames = frameRate * VideoPacing::poolBufferSeconds(bufferTimeInSec);
  return frames > 0 ? frames : 0;
}
}  // namespace

int VideoPacing::bufferedFrames(double frameRate, double bufferTimeInSec, std::size_t pictureBytes) {
  int bound = boundedFrames(pictureBytes);
  double wanted = wantedFrames(frameRate, bufferTimeInSec);
  // Compared as doubles first, since converting a value beyond int's range would be undefined.
  return wanted >= bound ? bound : static_cast<int>(wanted);
}

int VideoPacing::poolSize(double frameRate, double bufferTimeInSec, std::size_t pictureBytes) {
  return bufferedFrames(frameRate, bufferTimeInSec, pictureBytes) + kPoolMargin;
}

bool VideoPacing::shouldDecode(long decodeQueueLength, long displayQueueLength, int bufferedFrames) {
  // Without a backlog, decoding pauses at N + 3 waiting pictures, two short of the pool's N + 5.
  return decodeQueueLength > kPacketBacklog || (decodeQueueLength > 0 && displayQueueLength < bufferedFrames + 3);
}

bool VideoPacing::bufferReady(long displayQueueLength, double frameRate, double bufferTimeInSec,
                              std::size_t pictureBytes) {
  if (frameRate <= 0) return false;
  int bound = boundedFrames(pictureBytes);
  // The bound can be 0 for huge pictures; the minimum of 1 keeps an empty queue from counting as
  // ready.
  if (wantedFrames(frameRate, bufferTimeInSec) > bound) return displayQueueLength >= std::max(bound, 1);
  return displayQueueLength / frameRate >= poolBufferSeconds(bufferTimeInSec);
}

double VideoPacing::timerInterval(double frameRate, PlayerState state, double adjustmentRate) {
  double interval = 1.0 / frameRate;
  if (state == PlayerState::Fast) return interval * (1.0 - adjustmentRate);
  if (state == PlayerState::Slow) return interval * (1.0 + adjustmentRate);
  return interval;
}

// A pace once left Normal lasts until the target itself is reached: with a target of 0.5 s, Fast
// begins above 0.55 s and ends at 0.5 s, so small swings do not flip it.
PlayerState VideoPacing::nextState(PlayerState state, double bufferedSeconds, double bufferTimeInSec) {
  switch (state) {
    case PlayerState::Fast: return bufferedSeconds <= bufferTimeInSec ? PlayerState::Normal : state;
    case PlayerState::Slow: return bufferedSeconds >= bufferTimeInSec ? PlayerState::Normal : state;
    case PlayerState::Normal:
      if (bufferedSeconds < bufferTimeInSec - kMargin) return PlayerState::Slow;
      if (bufferedSeconds > bufferTimeInSec + kMargin) return PlayerState::Fast;
      return state;
  }
  return state;
}

long VideoPacing::excessPictures(long displayQueueLength, double frameRate, double bufferTimeInSec) {
  if (frameRate <= 0) return 0;
  // At 30 frames a second and a target of 0.5 s, 20 waiting pictures give 4: 17 still last 0.567
  // s, 16 last 0.533 s.
  long excess = 0;
  while ((displayQueueLength - excess) / frameRate > bufferTimeInSec + kMargin) ++excess;
  return excess;
}

}  // namespace tandor

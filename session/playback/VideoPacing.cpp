#include "session/playback/VideoPacing.h"

#include <algorithm>

namespace tandor {

double VideoPacing::poolBufferSeconds(double bufferTimeInSec) { return std::min(bufferTimeInSec, 1.0); }

int VideoPacing::bufferedFrames(double frameRate, double bufferTimeInSec) {
  return static_cast<int>(frameRate * poolBufferSeconds(bufferTimeInSec));
}

int VideoPacing::poolSize(double frameRate, double bufferTimeInSec) {
  return std::max(0, bufferedFrames(frameRate, bufferTimeInSec) + 5);
}

bool VideoPacing::shouldDecode(long decodeQueueLength, long displayQueueLength, int bufferedFrames) {
  return decodeQueueLength > kPacketBacklog || (decodeQueueLength > 0 && displayQueueLength < bufferedFrames + 3);
}

bool VideoPacing::bufferReady(long displayQueueLength, double frameRate, double bufferTimeInSec) {
  return frameRate > 0 && displayQueueLength / frameRate >= poolBufferSeconds(bufferTimeInSec);
}

double VideoPacing::timerInterval(double frameRate, PlayerState state, double adjustmentRate) {
  double interval = 1.0 / frameRate;
  if (state == PlayerState::Fast) return interval * (1.0 - adjustmentRate);
  if (state == PlayerState::Slow) return interval * (1.0 + adjustmentRate);
  return interval;
}

PlayerState VideoPacing::nextState(PlayerState state, double bufferedSeconds, double bufferTimeInSec) {
  switch (state) {
    case PlayerState::Fast:
      return bufferedSeconds <= bufferTimeInSec ? PlayerState::Normal : state;
    case PlayerState::Slow:
      return bufferedSeconds >= bufferTimeInSec ? PlayerState::Normal : state;
    case PlayerState::Normal:
      if (bufferedSeconds < bufferTimeInSec - kMargin) return PlayerState::Slow;
      if (bufferedSeconds > bufferTimeInSec + kMargin) return PlayerState::Fast;
      return state;
  }
  return state;
}

long VideoPacing::excessPictures(long displayQueueLength, double frameRate, double bufferTimeInSec) {
  if (frameRate <= 0) return 0;
  long excess = 0;
  while ((displayQueueLength - excess) / frameRate > bufferTimeInSec + kMargin) ++excess;
  return excess;
}

}  // namespace tandor

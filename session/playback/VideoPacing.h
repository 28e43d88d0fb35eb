#pragma once
// The session decoder's buffering and pacing rules, as pure functions of the frame rate, the
// buffer target and the queue lengths, so that the decoder thread and the display timer share
// one place that decides.
#include <cstddef>

namespace tandor {

// The display pace.
enum class PlayerState { Normal = 0, Slow = 1, Fast = 2 };

class VideoPacing {
 public:
  VideoPacing() = delete;

  // Fixed margin around the buffer target, in seconds.
  static constexpr double kMargin = 0.05;
  // Decoding goes on regardless of waiting pictures while more packets than this wait.
  static constexpr long kPacketBacklog = 30;

  // Whatever frame rate a stream declares, its pool holds at most this many pictures and, for
  // pictures of a known size, at most kMaxPoolBytes of them (though never fewer than 5).
  static constexpr int kMaxPoolPictures = 65;
  static constexpr std::size_t kMaxPoolBytes = 128 * 1024 * 1024;

  // The buffer used for the pool and the start threshold: the target, at most 1 s.
  static double poolBufferSeconds(double bufferTimeInSec);
  // N: the pictures that make up the buffer, within the pool's bounds for pictures of
  // `pictureBytes` bytes (0: unknown); the pool holds N + 5.
  static int bufferedFrames(double frameRate, double bufferTimeInSec, std::size_t pictureBytes = 0);
  static int poolSize(double frameRate, double bufferTimeInSec, std::size_t pictureBytes = 0);
  // Whether the decoder thread decodes one more packet now.
  static bool shouldDecode(long decodeQueueLength, long displayQueueLength, int bufferedFrames);
  // Whether enough pictures wait for the display timer to start: the buffer's time, or all of
  // N when the pool's bounds make N smaller than the buffer's time.
  static bool bufferReady(long displayQueueLength, double frameRate, double bufferTimeInSec,
                          std::size_t pictureBytes = 0);
  // The display timer's interval in seconds for `state`.
  static double timerInterval(double frameRate, PlayerState state, double adjustmentRate);
  // The pace after a tick outside an interaction, with `buffered` seconds of video waiting.
  static PlayerState nextState(PlayerState state, double bufferedSeconds, double bufferTimeInSec);
  // How many of the oldest waiting pictures to drop so that at most B + margin remain.
  static long excessPictures(long displayQueueLength, double frameRate, double bufferTimeInSec);
};

}  // namespace tandor

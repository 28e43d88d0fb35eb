#pragma once
// The session decoder's buffering and pacing rules, as pure functions of the frame rate, the
// buffer target and the queue lengths, so that the decoder thread and the display timer share
// one place that decides.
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

  // The buffer used for the pool and the start threshold: the target, at most 1 s.
  static double poolBufferSeconds(double bufferTimeInSec);
  // N: the pictures that make up the buffer; the pool holds N + 5, never fewer than 0.
  static int bufferedFrames(double frameRate, double bufferTimeInSec);
  static int poolSize(double frameRate, double bufferTimeInSec);
  // Whether the decoder thread decodes one more packet now.
  static bool shouldDecode(long decodeQueueLength, long displayQueueLength, int bufferedFrames);
  // Whether enough pictures wait for the display timer to start.
  static bool bufferReady(long displayQueueLength, double frameRate, double bufferTimeInSec);
  // The display timer's interval in seconds for `state`.
  static double timerInterval(double frameRate, PlayerState state, double adjustmentRate);
  // The pace after a tick outside an interaction, with `buffered` seconds of video waiting.
  static PlayerState nextState(PlayerState state, double bufferedSeconds, double bufferTimeInSec);
  // How many of the oldest waiting pictures to drop so that at most B + margin remain.
  static long excessPictures(long displayQueueLength, double frameRate, double bufferTimeInSec);
};

}  // namespace tandor

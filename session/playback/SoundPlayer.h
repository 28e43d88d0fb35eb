#pragma once
// Plays the audio channel of a remote session: a continuous MP3 stream cut into payloads by the
// server. The payloads are parsed into packets, packed into a ring of small queue buffers and
// played by an audio queue whose callbacks come on the main run loop. The player keeps the
// sound close to real time: it plays 5 % faster or slower around a target amount of queued
// sound, drops incoming packets when the measured delay grows too large or the application is
// not active, and while the user interacts it holds the queued sound under 1.5 s.
// Everything runs on the main thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include "platform/audio/AudioQueue.h"
#include "platform/audio/Mp3StreamParser.h"
#include "platform/foundation/TimerHandle.h"

namespace tandor {

class SoundPlayer {
 public:
  static constexpr int kNumberOfBuffers = 50;
  static constexpr std::uint32_t kBufferSize = 1500;
  static constexpr std::uint32_t kMaxPacketsPerBuffer = 6;
  static constexpr double kInteractionSeconds = 3.0;
  // Bytes after which a stream that gives no more packets is taken as one in a new format (MP3
  // frames are at most 1441 bytes: several would have come).
  static constexpr std::size_t kFormatChangeBytes = 8192;
  static constexpr double kMinRestartInterval = 1.0;
  // playerState values and their playback rates.
  static constexpr int kStateNormal = 0;
  static constexpr int kStateFaster = 1;
  static constexpr int kStateSlower = 2;

  SoundPlayer();
  // Invalidates the interaction timer, then runs stop().
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  void playBufferWithSize(const std::uint8_t* bytes, std::int32_t size);

  double audioBufferInSec() const { return audioBufferInSec_; }
  void setAudioBufferInSec(double seconds) { audioBufferInSec_ = seconds; }

  // The user has just sent input: interaction state for the next 3.0 s.
  void hasInteraction();
  void cancelinteractionTimer();
  // Silence at once; the next buffer that leaves enough queued starts playing again.
  void stopAudio();
  // Stops and disposes of the queue and the parser.
  void stop();

  bool isInteracting() const { return interactionTimer_.isActive(); }

  // State for the owner and for tests.
  int playerState() const { return playerState_; }
  bool audioStarted() const { return audioStarted_; }
  double currentDelay() const { return currentDelay_; }
  int numAudioBuffersFree() const { return numAudioBuffersFree_; }
  double packetDuration() const { return packetDuration_; }
  platform::AudioQueue* audioQueue() const { return audioQueue_.get(); }

 private:
  void packetsReceived(std::uint32_t numberBytes, std::uint32_t numberPackets, const std::uint8_t* data,
                       const platform::AudioStreamPacketDescription* descriptions);
  bool createQueue();
  void enqueueFillBuffer();
  void chooseState(double queuedSeconds);
  void stopQueueNow();
  void bufferPlayed(platform::AudioQueueBuffer* buffer);
  std::uint64_t millisecondsSinceStart() const;

  std::unique_ptr<platform::Mp3StreamParser> audioFileStreamId_;
  std::unique_ptr<platform::AudioQueue> audioQueue_;
  std::array<platform::AudioQueueBuffer*, kNumberOfBuffers> audioQueueBuffer_{};
  std::array<bool, kNumberOfBuffers> inUse_{};
  std::array<platform::AudioStreamPacketDescription, kMaxPacketsPerBuffer> packetDescs_{};
  int fillBufferIndex_ = 0;
  std::uint32_t bytesFilled_ = 0;
  std::uint32_t packetsFilled_ = 0;
  int numAudioBuffersFree_ = kNumberOfBuffers;
  double packetDuration_ = 0;
  bool audioStarted_ = false;
  double clockStart_;
  double currentDelay_ = 0;
  int playerState_ = kStateNormal;
  platform::TimerHandle interactionTimer_;
  double audioBufferInSec_ = 0.5;
  std::size_t bytesWithoutPackets_ = 0;
  double lastRestart_ = -std::numeric_limits<double>::infinity();  // when the stream last started again
};

}  // namespace tandor

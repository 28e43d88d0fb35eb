#pragma once
// The framebuffer engine's MP3 player: the channel's bytes are cut into packets, packed into a
// ring of 20 buffers of 1500 bytes (at most 6 packets each, a packet never split) and played by
// an output audio queue. The queue starts once more than 0.4 s of sound is queued and stops
// when it runs dry; a buffer that comes back more than 800 ms after it was queued makes the
// next full buffer be dropped, so the sound keeps close to the picture.
//
// Packing runs on the main thread; buffers come back on the queue's own thread. When the next
// buffer to fill is still queued the main thread waits for it, but only briefly: after that
// the packets are dropped until it is free.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include "platform/audio/AudioQueue.h"
#include "platform/audio/AudioSink.h"
#include "platform/audio/Mp3StreamParser.h"
#include "platform/foundation/Clock.h"

namespace tandor {

class RFBAudioPlayer {
 public:
  static constexpr int kBufferCount = 20;
  static constexpr std::uint32_t kBufferSize = 1500;
  static constexpr std::uint32_t kMaxPacketsPerBuffer = 6;
  static constexpr double kStartMargin = 0.2;
  // How long the main thread waits for the next buffer to come back.
  static constexpr std::chrono::milliseconds kFreeBufferWait{200};

  explicit RFBAudioPlayer(std::shared_ptr<platform::AudioSink> sink = platform::AudioSink::shared());
  ~RFBAudioPlayer();
  RFBAudioPlayer(const RFBAudioPlayer&) = delete;
  RFBAudioPlayer& operator=(const RFBAudioPlayer&) = delete;

  // Main thread: a piece of the MP3 channel.
  void parseBytes(std::span<const std::uint8_t> bytes);
  // While set, every packet is dropped.
  void setPauseAudio(bool pause) { pauseAudio_ = pause; }
  bool pauseAudio() const { return pauseAudio_; }
  // The catch-up threshold (ms) and the extra start-up buffering (s).
  void setLatency(int jitterMilliseconds, double delayStart);
  // Stops the queue at once and disposes of it; nothing is played after that.
  void stop();

  bool isAudioStarted() const { return audioStarted_; }
  int buffersFree() const;
  // Buffers handed to the queue so far.
  int buffersEnqueued() const { return buffersEnqueued_; }

 private:
  void packetsReceived(std::uint32_t numberBytes, std::uint32_t numberPackets, const std::uint8_t* data,
                       const platform::AudioStreamPacketDescription* descriptions);
  bool createQueue();
  void flush();
  void enqueueFillBuffer();
  void advanceToFreeBuffer();
  bool fillBufferInUse();
  void bufferCompleted(platform::AudioQueueBuffer* buffer);
  std::uint64_t millisecondsSinceStart() const;

  std::shared_ptr<platform::AudioSink> sink_;
  platform::Mp3StreamParser parser_;
  std::unique_ptr<platform::AudioQueue> audioQueue_;
  // The queue as its own callbacks reach it: still valid while its disposal waits for them.
  platform::AudioQueue* callbackQueue_ = nullptr;
  std::array<platform::AudioQueueBuffer*, kBufferCount> audioQueueBuffer_{};
  std::array<platform::AudioStreamPacketDescription, kMaxPacketsPerBuffer> packetDescs_{};
  unsigned fillBufferIndex_ = 0;
  std::uint32_t bytesFilled_ = 0;
  std::uint32_t packetsFilled_ = 0;
  double packetDuration_ = 0;
  double delayStart_ = kStartMargin;
  platform::TimePoint clockStart_;
  bool stopped_ = false;
  int buffersEnqueued_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable cond_;
  std::array<bool, kBufferCount> inuse_{};  // under mutex_
  int numAudioBuffersFree_ = kBufferCount;  // under mutex_
  std::atomic<bool> audioStarted_{false};
  std::atomic<bool> bCatchup_{false};
  std::atomic<bool> pauseAudio_{false};
  std::atomic<int> currentJitter_{800};
};

}  // namespace tandor

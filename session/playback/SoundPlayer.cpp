#include "session/playback/SoundPlayer.h"

#include <algorithm>
#include <cstring>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"

namespace tandor {

namespace {

// Queued sound above the target by this much plays faster; a measured delay above the target
// by this much drops incoming packets.
constexpr double kLatencyMargin = 0.5;
// Playback never waits for more than this much queued sound before starting.
constexpr double kMaxStartSeconds = 0.5;
// While the user interacts, at most this much is kept queued.
constexpr double kInteractionLowSeconds = 0.5;
constexpr double kInteractionMaxSeconds = 1.5;

double rateForState(int state) {
  switch (state) {
    case SoundPlayer::kStateFaster: return 1.05;
    case SoundPlayer::kStateSlower: return 0.95;
    default: return 1.0;
  }
}

}  // namespace

SoundPlayer::SoundPlayer() : clockStart_(platform::Clock::wallSeconds()) {}

SoundPlayer::~SoundPlayer() {
  interactionTimer_.stop();
  stop();
}

void SoundPlayer::playBufferWithSize(const std::uint8_t* bytes, std::int32_t size) {
  if (!audioFileStreamId_) {
    audioFileStreamId_ = std::make_unique<platform::Mp3StreamParser>(
        platform::Mp3StreamParser::DataFormatReady{},
        [this](std::uint32_t numberBytes, std::uint32_t numberPackets, const std::uint8_t* data,
               const platform::AudioStreamPacketDescription* descriptions) {
          packetsReceived(numberBytes, numberPackets, data, descriptions);
        });
    numAudioBuffersFree_ = kNumberOfBuffers;
  }
  if (!bytes || size <= 0) return;
  bytesWithoutPackets_ += static_cast<std::size_t>(size);  // packets found below start it again
  audioFileStreamId_->parseBytes(bytes, static_cast<std::size_t>(size));
  // A stream that has played and then yields nothing but frames the parser cannot take has
  // changed its sample rate or channels: the parser and the queue start again on the new format
  // (at most once a second, however often a stream changes).
  const double now = platform::Clock::wallSeconds();
  if (audioFileStreamId_->dataFormat() && bytesWithoutPackets_ > kFormatChangeBytes &&
      now - lastRestart_ >= kMinRestartInterval) {
    platform::logInfo("session audio: the stream's format changed, starting again");
    lastRestart_ = now;
    stop();
    bytesWithoutPackets_ = 0;
    playBufferWithSize(bytes, size);
  }
}

void SoundPlayer::packetsReceived(std::uint32_t, std::uint32_t numberPackets, const std::uint8_t* data,
                                  const platform::AudioStreamPacketDescription* descriptions) {
  bytesWithoutPackets_ = 0;
  // Sound is dropped while the application is inactive or in the background.
  const bool active = platform::Application::shared().applicationState() == platform::ApplicationState::Active;
  if (numAudioBuffersFree_ == 0 || currentDelay_ > audioBufferInSec_ + kLatencyMargin || !active) {
    return;
  }
  if (!audioQueue_ && !createQueue()) return;

  for (std::uint32_t i = 0; i < numberPackets; ++i) {
    const auto& packet = descriptions[i];
    // MP3 frames are at most 1441 bytes; a larger packet cannot be whole in one buffer.
    if (packet.dataByteSize == 0 || packet.dataByteSize > kBufferSize) continue;
    if (kBufferSize - bytesFilled_ < packet.dataByteSize) enqueueFillBuffer();
    // The ring has come round to a buffer that is still queued: this packet is dropped rather
    // than written over sound that has not been played.
    if (inUse_[static_cast<std::size_t>(fillBufferIndex_)]) continue;
    auto* buffer = audioQueueBuffer_[static_cast<std::size_t>(fillBufferIndex_)];
    std::memcpy(buffer->audioData.data() + bytesFilled_, data + packet.startOffset, packet.dataByteSize);
    packetDescs_[packetsFilled_] = packet;
    packetDescs_[packetsFilled_].startOffset = bytesFilled_;
    bytesFilled_ += packet.dataByteSize;
    ++packetsFilled_;
    if (packetsFilled_ == kMaxPacketsPerBuffer) enqueueFillBuffer();
  }
}

bool SoundPlayer::createQueue() {
  const auto& format = audioFileStreamId_->dataFormat();
  if (!format) return false;
  audioQueue_ = platform::AudioQueue::newOutput(
      *format, [this](platform::AudioQueueBuffer* buffer) { bufferPlayed(buffer); }, &platform::RunLoop::main());
  if (!audioQueue_) {
    platform::logWarning("session audio: no audio queue for this stream's format");
    return false;
  }
  packetDuration_ = format->framesPerPacket / format->sampleRate;
  audioQueue_->setTimePitchEnabled(true);
  audioQueue_->setDecodeBufferFrames(static_cast<std::uint32_t>(format->sampleRate * 0.1));
  for (int i = 0; i < kNumberOfBuffers; ++i) {
    audioQueueBuffer_[static_cast<std::size_t>(i)] = audioQueue_->allocateBuffer(kBufferSize);
  }
  inUse_.fill(false);
  fillBufferIndex_ = 0;
  bytesFilled_ = 0;
  packetsFilled_ = 0;
  audioStarted_ = false;
  return true;
}

void SoundPlayer::enqueueFillBuffer() {
  // Reached only with packets in the buffer, which is free: packets are not copied into a
  // buffer that is still queued.
  auto index = static_cast<std::size_t>(fillBufferIndex_);
  auto* buffer = audioQueueBuffer_[index];
  inUse_[index] = true;
  buffer->audioDataByteSize = bytesFilled_;
  buffer->userData = millisecondsSinceStart();
  audioQueue_->enqueueBuffer(buffer, {packetDescs_.data(), packetsFilled_});
  --numAudioBuffersFree_;

  // Every queued buffer counts as six packets.
  double queued = (kNumberOfBuffers - numAudioBuffersFree_) * packetDuration_ * kMaxPacketsPerBuffer;
  chooseState(queued);
  if (!audioStarted_ && queued > std::min(audioBufferInSec_, kMaxStartSeconds)) {
    audioQueue_->prime();
    audioQueue_->start();
    playerState_ = kStateNormal;
    audioStarted_ = true;
  }
  fillBufferIndex_ = (fillBufferIndex_ + 1) % kNumberOfBuffers;
  bytesFilled_ = 0;
  packetsFilled_ = 0;
}

void SoundPlayer::chooseState(double queued) {
  int before = playerState_;
  int state;
  if (!interactionTimer_.isActive()) {
    if (queued > audioBufferInSec_ + kLatencyMargin)
      state = kStateFaster;
    else if (queued < audioBufferInSec_)
      state = kStateSlower;
    else
      state = kStateNormal;
  } else if (queued <= kInteractionLowSeconds) {
    state = kStateNormal;
  } else if (queued <= kInteractionMaxSeconds) {
    state = kStateFaster;
  } else {
    state = kStateNormal;
    stopQueueNow();
  }
  playerState_ = state;
  if (state != before) audioQueue_->setPlaybackRate(rateForState(state));
}

void SoundPlayer::stopQueueNow() {
  audioQueue_->stop();
  audioStarted_ = false;
  currentDelay_ = 0;
}

void SoundPlayer::bufferPlayed(platform::AudioQueueBuffer* buffer) {
  if (!buffer) return;
  auto now = millisecondsSinceStart();
  currentDelay_ = now > buffer->userData ? static_cast<double>(now - buffer->userData) / 1000.0 : 0.0;
  auto found = std::find(audioQueueBuffer_.begin(), audioQueueBuffer_.end(), buffer);
  if (found != audioQueueBuffer_.end()) {
    inUse_[static_cast<std::size_t>(found - audioQueueBuffer_.begin())] = false;
    ++numAudioBuffersFree_;
  }
  if (numAudioBuffersFree_ == kNumberOfBuffers) stopQueueNow();  // ran dry
}

void SoundPlayer::hasInteraction() {
  interactionTimer_.start(kInteractionSeconds, false, [this] { cancelinteractionTimer(); });
}

void SoundPlayer::cancelinteractionTimer() {
  interactionTimer_.stop();
  // The rate is not touched now; it follows at the next enqueue that changes the state.
  playerState_ = kStateFaster;
}

void SoundPlayer::stopAudio() {
  if (audioQueue_) audioQueue_->stop();
  audioStarted_ = false;
  currentDelay_ = 0;
}

void SoundPlayer::stop() {
  if (audioStarted_ && audioQueue_) {
    audioQueue_->stop();
    audioStarted_ = false;
  }
  if (audioQueue_) {
    for (auto& buffer : audioQueueBuffer_) {
      audioQueue_->freeBuffer(buffer);
      buffer = nullptr;
    }
    inUse_.fill(false);
    audioQueue_.reset();
  }
  audioFileStreamId_.reset();
}

std::uint64_t SoundPlayer::millisecondsSinceStart() const {
  double elapsed = platform::Clock::wallSeconds() - clockStart_;
  return elapsed > 0 ? static_cast<std::uint64_t>(elapsed * 1000.0) : 0;
}

}  // namespace tandor

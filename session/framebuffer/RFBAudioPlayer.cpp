/*
 * Bytes go from parseBytes through the parser into packetsReceived, which builds the queue when
 * packets first arrive and copies each packet into the buffer being filled. A full buffer goes
 * through flush, which either discards it or enqueues it and moves on to the next one in the ring.
 * The queue hands buffers back through bufferCompleted on its own thread, which frees them, wakes
 * a waiting packer and judges whether playback is late. The in-use marks and the free count are
 * shared between the two threads under mutex_. Stopping is final, because stopped_ is never
 * cleared.
 */
#include "session/framebuffer/RFBAudioPlayer.h"

#include <cstring>

namespace tandor {

// The format callback is empty because createQueue reads the format from the parser once packets
// arrive.
RFBAudioPlayer::RFBAudioPlayer(std::shared_ptr<platform::AudioSink> sink)
    : sink_(std::move(sink)),
      parser_([](const platform::AudioStreamBasicDescription&) {},
              [this](std::uint32_t bytes, std::uint32_t packets, const std::uint8_t* data,
                     const platform::AudioStreamPacketDescription* descriptions) {
                packetsReceived(bytes, packets, data, descriptions);
              }),
      clockStart_(platform::Clock::now()) {}

RFBAudioPlayer::~RFBAudioPlayer() { stop(); }

// The jitter is atomic because bufferCompleted reads it on the queue's thread; the start delay is
// read only while packing.
void RFBAudioPlayer::setLatency(int jitterMilliseconds, double delayStart) {
  currentJitter_ = jitterMilliseconds;
  delayStart_ = delayStart;
}

void RFBAudioPlayer::stop() {
  stopped_ = true;
  if (!audioQueue_) return;
  auto queue = std::move(audioQueue_);
  queue->stop();
  queue.reset();  // disposes of the queue and its buffers; no callback comes after this
  // Cleared only once the queue is gone, since callbacks that arrive during its disposal still
  // look their buffer up in this array.
  audioQueueBuffer_.fill(nullptr);
  cond_.notify_all();
}

int RFBAudioPlayer::buffersFree() const {
  std::lock_guard lock(mutex_);
  return numAudioBuffersFree_;
}

std::uint64_t RFBAudioPlayer::millisecondsSinceStart() const {
  auto elapsed = platform::Clock::now() - clockStart_;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void RFBAudioPlayer::parseBytes(std::span<const std::uint8_t> bytes) {
  if (stopped_ || bytes.empty()) return;
  parser_.parseBytes(bytes.data(), bytes.size());
}

// Fails while the parser has no usable format or no queue can be made. The packets at hand are
// then dropped, and the next batch tries again.
bool RFBAudioPlayer::createQueue() {
  const auto& format = parser_.dataFormat();
  if (!format || format->sampleRate <= 0) return false;
  // In seconds: 1152 frames at 44100 Hz give about 0.026.
  packetDuration_ = format->framesPerPacket / format->sampleRate;
  audioQueue_ = platform::AudioQueue::newOutput(
      *format, [this](platform::AudioQueueBuffer* buffer) { bufferCompleted(buffer); }, nullptr, sink_);
  if (!audioQueue_) return false;
  callbackQueue_ = audioQueue_.get();
  audioQueue_->setDecodeBufferFrames(static_cast<std::uint32_t>(format->sampleRate * 0.2));
  for (auto& buffer : audioQueueBuffer_) buffer = audioQueue_->allocateBuffer(kBufferSize);
  return true;
}

void RFBAudioPlayer::packetsReceived(std::uint32_t, std::uint32_t numberPackets, const std::uint8_t* data,
                                     const platform::AudioStreamPacketDescription* descriptions) {
  if (pauseAudio_ || stopped_) return;
  if (!audioQueue_ && !createQueue()) return;
  for (std::uint32_t i = 0; i < numberPackets; ++i) {
    const auto& description = descriptions[i];
    const std::uint32_t size = description.dataByteSize;
    // An empty packet, or one larger than a whole buffer, is not played.
    if (size == 0 || size > kBufferSize) continue;
    // bytesFilled_ never exceeds kBufferSize, so the subtraction cannot wrap. With 418-byte
    // packets, three fill 1254 bytes and leave 246, so the fourth flushes first.
    if (kBufferSize - bytesFilled_ < size) flush();
    // The buffer to fill did not come back in time: the packet is dropped.
    if (fillBufferInUse()) continue;
    platform::AudioQueueBuffer* buffer = audioQueueBuffer_[fillBufferIndex_];
    std::memcpy(buffer->audioData.data() + bytesFilled_, data + description.startOffset, size);
    packetDescs_[packetsFilled_] = description;
    // The parser's offset points into its own data; the queue needs the offset within this buffer.
    packetDescs_[packetsFilled_].startOffset = bytesFilled_;
    bytesFilled_ += size;
    // Flushing at the sixth packet also keeps the index into packetDescs_ in range.
    if (++packetsFilled_ == kMaxPacketsPerBuffer) flush();
  }
}

void RFBAudioPlayer::flush() {
  if (packetsFilled_ == 0) return;
  // Taking the flag clears it, so one late report costs one buffer. The index stays put, because
  // this buffer was never enqueued.
  if (bCatchup_.exchange(false)) {
    // Late: this buffer's sound is dropped and the buffer filled again.
    bytesFilled_ = packetsFilled_ = 0;
    return;
  }
  enqueueFillBuffer();
  advanceToFreeBuffer();
}

void RFBAudioPlayer::enqueueFillBuffer() {
  platform::AudioQueueBuffer* buffer = audioQueueBuffer_[fillBufferIndex_];
  buffer->audioDataByteSize = bytesFilled_;
  // The time stamp from which bufferCompleted works out how long the buffer was queued.
  buffer->userData = millisecondsSinceStart();
  int free = 0;
  {
    // The mark, the enqueue and the count change under one lock, so a buffer that comes back at
    // once cannot be counted free before it was counted as used.
    std::lock_guard lock(mutex_);
    inuse_[fillBufferIndex_] = true;
    audioQueue_->enqueueBuffer(buffer, std::span(packetDescs_.data(), packetsFilled_));
    free = --numAudioBuffersFree_;
  }
  ++buffersEnqueued_;
  // Each queued buffer counts as six packets, even if it holds fewer. At 0.026 s a packet and a
  // delay of 0.2, two buffers give 0.31 s and wait; three give 0.47 s, which passes 0.4, and start
  // the queue.
  if (!audioStarted_ && (kBufferCount - free) * packetDuration_ * kMaxPacketsPerBuffer > delayStart_ + kStartMargin) {
    audioQueue_->prime();
    audioQueue_->start();
    audioStarted_ = true;
  }
}

void RFBAudioPlayer::advanceToFreeBuffer() {
  fillBufferIndex_ = (fillBufferIndex_ + 1) % kBufferCount;
  bytesFilled_ = packetsFilled_ = 0;
  std::unique_lock lock(mutex_);
  // A timeout is not reported here: packetsReceived finds the buffer still in use and drops
  // packets until it is free.
  cond_.wait_for(lock, kFreeBufferWait, [this] { return !inuse_[fillBufferIndex_] || stopped_; });
}

bool RFBAudioPlayer::fillBufferInUse() {
  std::lock_guard lock(mutex_);
  return inuse_[fillBufferIndex_];
}

void RFBAudioPlayer::bufferCompleted(platform::AudioQueueBuffer* buffer) {
  if (!buffer) return;
  const std::uint64_t now = millisecondsSinceStart();
  // Each return overwrites the flag, so a punctual buffer clears an earlier late mark. Queued at
  // 5000 and back at 5900 is 900 ms, late against 800; exactly 800 is not.
  bCatchup_ = now - buffer->userData > static_cast<std::uint64_t>(currentJitter_.load());
  int index = 0;
  while (index < kBufferCount && audioQueueBuffer_[index] != buffer) ++index;
  std::lock_guard lock(mutex_);
  if (index < kBufferCount) inuse_[index] = false;
  if (++numAudioBuffersFree_ == kBufferCount) {
    // The queue has run dry: it starts again by the start-up rule.
    bCatchup_ = false;
    audioStarted_ = false;
    // stop() empties audioQueue_ before it stops the queue, so a callback during that time needs
    // this pointer.
    callbackQueue_->stop();
  }
  cond_.notify_all();
}

}  // namespace tandor

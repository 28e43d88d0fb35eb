// Rebuffering: when the input runs dry before its end (a network stall), the pictures and the
// sound stop together where they are, and go on together once enough is buffered again, so
// that neither runs on alone and the pictures need not catch up in a row.
#include "media/engine/MovieDecoder2.h"
#include "platform/foundation/Clock.h"

namespace tandor {

bool MovieDecoder2::inputRanDry() const {
  // Only once the pictures' clock runs, and not while the sound's start is still to come.
  if (referenceStartTime_ == 0 || audioStartTime_ >= 0 || inputEnded_.load()) return false;
  const bool noPictures = videoStream_ < 0 || videoPacketQueue_->length() == 0;
  const bool noSound = audioStream_ < 0 || audioPacketQueue_->length() == 0;
  return noPictures && noSound;
}

void MovieDecoder2::startRebuffering() {
  rebuffering_ = true;
  rebufferedAt_ = platform::Clock::wallSeconds();
  if (audioQueue_) audioQueue_->pause();
}

bool MovieDecoder2::bufferedEnough() const {
  // Nothing more comes in before playback moves on.
  if (inputEnded_.load() || packetQueuesFull()) return true;
  const bool pictures = decodedQueue_->length() >= picturePoolSize_.load() / 2;
  const bool sound = audioStream_ < 0 || !audioQueue_ || soundBuffersQueued_.load() >= kAudioBufferCount / 3;
  return pictures && sound;
}

void MovieDecoder2::endRebuffering() {
  rebuffering_ = false;
  // Both clocks stood still for as long: the pictures' reference start and the sound's
  // timeline move by that, and the sound goes on from where it was held. Sound that had run
  // dry before shows as a break of its timeline, which the pictures then follow at once.
  const double pausedFor = platform::Clock::wallSeconds() - rebufferedAt_;
  referenceStartTime_ = referenceStartTime_ + pausedFor;
  soundPausedFor_.fetch_add(pausedFor);
  if (audioQueue_ && audioQueueStarted_) audioQueue_->start();
}

}  // namespace tandor

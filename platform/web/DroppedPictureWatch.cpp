#include "platform/web/DroppedPictureWatch.h"

namespace platform {

void DroppedPictureWatch::restarted() {
  restarted_ = true;
  mayHaveDropped_ = false;
}

bool DroppedPictureWatch::received(int stream, TimePoint now) {
  if (stream < stream_) return false;
  if (stream > stream_) {
    stream_ = stream;
    restarted_ = false;
    unacknowledged_ = 0;
    lastAcknowledged_.reset();
  }
  // A picture that comes after the stream was started anew, but under the old number, was sent
  // before the start: it is shown (nothing newer has come), and crowds nothing.
  if (!isCurrent(stream)) return true;
  if (unacknowledged_ > 0 || (lastAcknowledged_ && now - *lastAcknowledged_ < kAcknowledgementLag)) {
    mayHaveDropped_ = true;
  }
  ++unacknowledged_;
  return true;
}

void DroppedPictureWatch::acknowledged(int stream, TimePoint now) {
  if (!isCurrent(stream) || unacknowledged_ == 0) return;
  --unacknowledged_;
  lastAcknowledged_ = now;
}

}  // namespace platform

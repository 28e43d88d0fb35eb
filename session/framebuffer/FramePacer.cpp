/*
 * Times each frame from the previous due time, so decoding jitter does not accumulate.
 */
#include "session/framebuffer/FramePacer.h"

namespace tandor {

FramePacer::Decision FramePacer::frameDecoded(double now) {
  if (period_ <= 0) return {true, now};
  const double due = started_ ? previousDue_ + period_ : now;
  started_ = true;
  if (due > now - period_) {
    previousDue_ = due;
    return {true, due};
  }
  // With a 0.04 period, due 1.00 and now 1.05, the next is due at 1.08.
  previousDue_ = due + period_;
  return {false, due};
}

bool FramePacer::exceeds(long queuedPackets, double frameRate, double seconds) {
  // Without a frame rate no backlog is too long.
  return frameRate > 0 && static_cast<float>(queuedPackets) / static_cast<float>(frameRate) > seconds;
}

}  // namespace tandor

#include "media/engine/PictureSoundCorrection.h"

#include <algorithm>
#include <cmath>

namespace tandor {

double correctedReferenceStart(double referenceStart, double pictureTime, double playedSoundTime) {
  const double ahead = pictureTime - playedSoundTime;
  if (ahead > kCorrectionThreshold) return referenceStart + kCorrectionStep;
  if (ahead < -kCorrectionThreshold) return referenceStart - kCorrectionStep;
  return referenceStart;
}

void SoundBreakWatch::restart(double now, double played) {
  anchor_ = now - played;
  moved_.reset();
}

std::optional<double> SoundBreakWatch::heard(double now, double played) {
  const double anchor = now - played;
  if (!anchor_) {
    anchor_ = anchor;
    return std::nullopt;
  }
  if (moved_ && std::fabs(anchor - moved_->anchor) <= kSoundBreakThreshold) {
    moved_->anchor = std::min(moved_->anchor, anchor);
    if (++moved_->buffers < kSoundBreakBuffers) return std::nullopt;
    anchor_ = moved_->anchor;
    moved_.reset();
    return anchor_;
  }
  moved_.reset();
  if (std::fabs(anchor - *anchor_) > kSoundBreakThreshold) {
    moved_ = Moved{anchor, 1};
  } else {
    anchor_ = anchor;  // drift moves it slowly
  }
  return std::nullopt;
}

}  // namespace tandor

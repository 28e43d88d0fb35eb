#include "media/engine/PictureSoundCorrection.h"

#include <algorithm>
#include <cmath>
#include <utility>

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
  if (const auto moved = std::exchange(moved_, std::nullopt); moved && std::fabs(anchor - *moved) <= kSoundBreakThreshold) {
    anchor_ = std::min(anchor, *moved);
    return anchor_;
  }
  if (std::fabs(anchor - *anchor_) > kSoundBreakThreshold) {
    moved_ = anchor;
  } else {
    anchor_ = anchor;  // drift moves it slowly
  }
  return std::nullopt;
}

}  // namespace tandor

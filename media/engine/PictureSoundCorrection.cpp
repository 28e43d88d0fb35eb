/*
 * Works out two corrections that keep pictures on the sound's timeline: a fixed small step for
 * drift, and an anchor taken over outright when the timeline jumps. The watch adopts a jump at
 * once but keeps the old anchor until enough buffers confirm the move.
 */
#include "media/engine/PictureSoundCorrection.h"

#include <algorithm>
#include <cmath>

namespace tandor {

// Pictures at 5.25 with sound at 5.0 are 0.25 ahead, so a start of 2.0 becomes 2.05.
double correctedReferenceStart(double referenceStart, double pictureTime, double playedSoundTime) {
  const double ahead = pictureTime - playedSoundTime;
  if (ahead > kCorrectionThreshold) return referenceStart + kCorrectionStep;
  if (ahead < -kCorrectionThreshold) return referenceStart - kCorrectionStep;
  return referenceStart;
}

void SoundBreakWatch::restart(double now, double played) {
  anchor_ = now - played;
  before_.reset();
}

void SoundBreakWatch::shift(double seconds) {
  if (anchor_) *anchor_ += seconds;
  if (before_) *before_ += seconds;
}

std::optional<double> SoundBreakWatch::heard(double now, double played) {
  const double anchor = now - played;
  if (!anchor_) {
    anchor_ = anchor;
    return std::nullopt;
  }
  if (before_ && std::fabs(anchor - *before_) <= kSoundBreakThreshold) {
    // The move was reports coming late: the sound never left its timeline.
    before_.reset();
    anchor_ = anchor;
    return anchor_;
  }
  if (std::fabs(anchor - *anchor_) > kSoundBreakThreshold) {
    // A second jump before the first has settled leaves `before_` alone, so reports can still
    // return to the last settled anchor.
    if (!before_) before_ = anchor_;
    anchor_ = anchor;
    inLine_ = 0;
    return anchor_;
  }
  if (before_) {
    if (++inLine_ >= kSoundBreakBuffers) before_.reset();
    if (anchor < *anchor_) {
      anchor_ = anchor;
      return anchor_;
    }
    return std::nullopt;
  }
  anchor_ = anchor;  // drift moves it slowly
  return std::nullopt;
}

}  // namespace tandor

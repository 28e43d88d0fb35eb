#include "media/engine/PictureSoundCorrection.h"

namespace tandor {

double correctedReferenceStart(double referenceStart, double lastPictureTime, double playedSoundTime) {
  const double ahead = lastPictureTime - playedSoundTime;
  if (ahead > kCorrectionThreshold) return referenceStart + kCorrectionStep;
  if (ahead < -kCorrectionThreshold) return referenceStart - kCorrectionStep;
  return referenceStart;
}

}  // namespace tandor

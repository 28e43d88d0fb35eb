#include "media/engine/PictureSoundCorrection.h"

namespace tandor {

double correctedReferenceStart(double referenceStart, double pictureTime, double playedSoundTime) {
  const double ahead = pictureTime - playedSoundTime;
  if (ahead > kCorrectionThreshold) return referenceStart + kCorrectionStep;
  if (ahead < -kCorrectionThreshold) return referenceStart - kCorrectionStep;
  return referenceStart;
}

}  // namespace tandor

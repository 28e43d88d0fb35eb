#pragma once
// Keeps the pictures with the sound. Each sound buffer that has played compares the pictures'
// clock at that moment with the time at which the buffer's sound ends: beyond 0.1 s apart, the reference start of the
// pictures moves 0.05 s towards the sound (later when the pictures run ahead, which slows them;
// earlier when they lag). Small steps keep the correction from showing as a jump.
namespace tandor {

inline constexpr double kCorrectionThreshold = 0.1;
inline constexpr double kCorrectionStep = 0.05;

// The reference start after a buffer of sound ending at `playedSoundTime` has played, when the
// pictures' clock reads `pictureTime`.
double correctedReferenceStart(double referenceStart, double pictureTime, double playedSoundTime);

}  // namespace tandor

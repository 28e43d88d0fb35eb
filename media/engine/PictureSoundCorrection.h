#pragma once
// Keeps the pictures with the sound. Each sound buffer that has played compares the pictures'
// clock at that moment with the time at which the buffer's sound ends: beyond 0.1 s apart, the reference start of the
// pictures moves 0.05 s towards the sound (later when the pictures run ahead, which slows them;
// earlier when they lag). Small steps keep the correction from showing as a jump.
//
// That is for drift, which builds up slowly. A sound device that stalls, or a sound that runs
// dry and comes back late, moves the sound's timeline at once, by the length of the break; the
// pictures then take the sound's timeline outright (SoundBreakWatch). A buffer whose report is
// out of line with the sound's timeline moves nothing: on a busy machine a single report may come
// 0.1 s late, and a step taken for it would leave the pictures 0.05 s off for good.
#include <optional>

namespace tandor {

inline constexpr double kCorrectionThreshold = 0.1;
inline constexpr double kCorrectionStep = 0.05;
// A move of the sound's timeline beyond this, shown alike by this many buffers in a row, is a
// break, not drift or the late reports of a busy thread (or of a busy machine, which may hold
// back two reports in a row).
inline constexpr double kSoundBreakThreshold = 0.04;
inline constexpr int kSoundBreakBuffers = 3;

// The reference start after a buffer of sound ending at `playedSoundTime` has played, when the
// pictures' clock reads `pictureTime`.
double correctedReferenceStart(double referenceStart, double pictureTime, double playedSoundTime);

// Watches where the sound's timeline lies on the wall clock: a buffer ending at sound time
// `played`, heard at wall time `now`, puts the sound's time 0 at `now - played` (its anchor).
// A move of the anchor beyond the threshold that the next buffers confirm is a break of the
// sound; a move that a later buffer takes back was a report that came late, and is ignored.
class SoundBreakWatch {
 public:
  // Starts watching from a buffer heard at `now` ending at `played`.
  void restart(double now, double played);
  // The sound's new anchor, once a break has been confirmed with this buffer; nullopt otherwise.
  // Of the buffers that show the break, the one reported earliest is the most exact.
  std::optional<double> heard(double now, double played);
  // The last buffer heard was out of line with the sound's timeline, and no break has been
  // confirmed yet: its report may have come late, and it is no measure of drift.
  bool departing() const { return moved_.has_value(); }

 private:
  struct Moved {
    double anchor;  // the earliest anchor of the buffers that showed the move
    int buffers;
  };
  std::optional<double> anchor_;
  std::optional<Moved> moved_;  // a move waiting for more buffers to confirm it
};

}  // namespace tandor

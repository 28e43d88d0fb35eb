#pragma once
// Keeps the pictures with the sound. Each sound buffer that has played compares the pictures'
// clock at that moment with the time at which the buffer's sound ends: beyond 0.1 s apart, the reference start of the
// pictures moves 0.05 s towards the sound (later when the pictures run ahead, which slows them;
// earlier when they lag). Small steps keep the correction from showing as a jump.
//
// That is for drift, which builds up slowly. A sound device that stalls, or a sound that runs
// dry and comes back late, moves the sound's timeline at once, by the length of the break; the
// pictures then take the sound's timeline outright, from the first buffer that shows the move
// (SoundBreakWatch). A busy machine may report a buffer late, which looks alike at first; the
// next buffers, back on the old timeline, then put the pictures back as at once. No step for
// drift is taken until a move has settled: a step taken for a late report would leave the
// pictures 0.05 s off for good.
#include <optional>

namespace tandor {

inline constexpr double kCorrectionThreshold = 0.1;
inline constexpr double kCorrectionStep = 0.05;
// A move of the sound's timeline beyond this is a break, not drift or the jitter of a busy
// thread; this many buffers in line with the moved timeline settle it.
inline constexpr double kSoundBreakThreshold = 0.04;
inline constexpr int kSoundBreakBuffers = 3;

// The reference start after a buffer of sound ending at `playedSoundTime` has played, when the
// pictures' clock reads `pictureTime`.
double correctedReferenceStart(double referenceStart, double pictureTime, double playedSoundTime);

// Watches where the sound's timeline lies on the wall clock: a buffer ending at sound time
// `played`, heard at wall time `now`, puts the sound's time 0 at `now - played` (its anchor).
class SoundBreakWatch {
 public:
  // Starts watching from a buffer heard at `now` ending at `played`.
  void restart(double now, double played);
  // The anchor the pictures take now: at once for a move beyond the threshold; earlier, while
  // the move settles, for a report of it that came sooner (the earliest is the most exact); the
  // old one back when the reports return to it. nullopt while the anchor stays.
  std::optional<double> heard(double now, double played);
  // The sound was held on purpose for `seconds` (its timeline moves by as much; no break).
  void shift(double seconds);
  // A move has not settled yet: the reports are no measure of drift.
  bool settling() const { return before_.has_value(); }

 private:
  std::optional<double> anchor_;
  std::optional<double> before_;  // the anchor before a move that has not settled
  int inLine_ = 0;                // buffers in line with the moved anchor
};

}  // namespace tandor

#pragma once
// When the older engine's decoder shows a frame: each frame is due one frame period after the
// previous one; a frame more than one period late is dropped, and the one after it is then due
// two periods after the dropped one's time. Times are seconds on the process clock.
namespace tandor {

class FramePacer {
 public:
  struct Decision {
    bool show;
    double due;  // when to show it (the caller waits until then)
  };

  // `frameRate` 0 or less: no pacing, every frame is shown at once.
  explicit FramePacer(double frameRate) : period_(frameRate > 0 ? 1.0 / frameRate : 0.0) {}

  Decision frameDecoded(double now);
  // After frames were skipped to cut the delay: the next frame is due one period after `now`.
  void skipped(double now) { previousDue_ = now; }

  // Whether more than `latency` seconds of packets wait (start skipping) / more than `minBuffer`
  // (go on skipping).
  static bool exceeds(long queuedPackets, double frameRate, double seconds);

 private:
  double period_;
  bool started_ = false;
  double previousDue_ = 0;
};

}  // namespace tandor

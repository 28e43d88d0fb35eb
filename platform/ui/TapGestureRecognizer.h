#pragma once
// Recognizes a number of taps with a number of fingers. Fails when more fingers come down,
// when a finger moves too far, or when the next tap does not begin in time.
#include "platform/foundation/TimerHandle.h"
#include "platform/ui/GestureRecognizer.h"

namespace platform {

class TapGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kAllowableMovement = 10.0;   // points
  static constexpr double kMaximumTapInterval = 0.35;  // seconds between taps

  using GestureRecognizer::GestureRecognizer;

  void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps; }
  void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches; }

 protected:
  void touchesBegan(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesMoved(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;
  void reset() override;

 private:
  void fail();

  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  int taps_ = 0;
  int fingersThisTap_ = 0;
  Point start_;
  TimerHandle waitTimer_;
};

}  // namespace platform

#pragma once
// Recognizes fingers held still for a minimum duration: began when the time is up, changed as
// they move, ended when they lift. Fails when they lift early or move too far before that.
#include "platform/foundation/TimerHandle.h"
#include "platform/ui/GestureRecognizer.h"

namespace platform {

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
  void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches; }

 protected:
  void touchesBegan(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesMoved(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;
  void reset() override;

 private:
  double minimumPressDuration_ = 0.5;
  double allowableMovement_ = 10.0;
  int touchesRequired_ = 1;
  Point start_;
  TimerHandle timer_;
};

}  // namespace platform

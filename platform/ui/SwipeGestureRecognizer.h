#pragma once
// Recognizes a quick stroke in one of the allowed directions: the fingers must travel 50 points
// along the direction, no more than half as far across it, within 0.5 s of coming down.
#include "platform/ui/GestureRecognizer.h"

namespace platform {

// The platform's direction bits.
enum SwipeDirection : unsigned { SwipeRight = 1, SwipeLeft = 2, SwipeUp = 4, SwipeDown = 8 };

class SwipeGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kMinimumDistance = 50.0;  // points
  static constexpr double kMaximumDuration = 0.5;   // seconds

  using GestureRecognizer::GestureRecognizer;

  unsigned direction() const { return direction_; }
  void setDirection(unsigned directions) { direction_ = directions; }
  void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches; }

 protected:
  void touchesBegan(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesMoved(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;

 private:
  unsigned direction_ = SwipeRight;
  int touchesRequired_ = 1;
  Point start_;
  double startTime_ = 0;
};

}  // namespace platform

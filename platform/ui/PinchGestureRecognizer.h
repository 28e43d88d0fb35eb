#pragma once
// Recognizes two fingers moving apart or together: began once their distance changed, changed
// with each move, ended when either lifts. The scale is the distance over the distance when
// the second finger came down (or since setScale); the velocity is scale per second.
#include "platform/ui/GestureRecognizer.h"

namespace platform {

class PinchGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kHysteresis = 4.0;  // points of distance change before it begins

  using GestureRecognizer::GestureRecognizer;

  double scale() const { return scale_; }
  void setScale(double scale);
  double velocity() const { return velocity_; }

 protected:
  void touchesBegan(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesMoved(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;
  void reset() override;

 private:
  double distance() const;

  double initialDistance_ = 0;  // 0 until two fingers are down
  double scale_ = 1;
  double velocity_ = 0;
  double lastTime_ = 0;
};

}  // namespace platform

#pragma once
// Recognizes fingers dragged across the view: began once they moved 10 points from where they
// came down, changed with each move, ended when the last lifts. The translation is measured
// from where they came down (or from the last setTranslation); the velocity is that of the
// last move, in points per second.
#include "platform/ui/GestureRecognizer.h"

namespace platform {

class PanGestureRecognizer : public GestureRecognizer {
 public:
  static constexpr double kHysteresis = 10.0;  // points

  using GestureRecognizer::GestureRecognizer;

  Point translationInView(const View* view) const;
  Point velocityInView(const View* view) const;

 protected:
  void touchesBegan(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesMoved(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;
  void reset() override;

 private:
  // A window-space vector seen in `view`'s coordinates (its transforms applied, no offset).
  static Point vectorInView(Point v, const View* view);

  Point origin_;  // window coordinates of the translation's zero
  Point lastCentroid_;
  double lastTime_ = 0;
  Point velocity_;  // window points per second
};

}  // namespace platform

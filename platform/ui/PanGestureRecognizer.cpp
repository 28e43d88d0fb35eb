/*
 * Turns finger movement into a translation and a velocity, both kept in window coordinates and
 * taken from the centroid of the touches. Each move stores centroid, time and velocity before it
 * sets the state, so the values are current when the state changes. Conversion to a view's
 * coordinates waits until a caller asks.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include <cmath>

#include "platform/ui/View.h"

namespace platform {

// Converting both the zero point and the tip cancels the view's offset: in a view scaled by 2, a
// window vector (10, 0) becomes (5, 0).
Point PanGestureRecognizer::vectorInView(Point v, const View* view) {
  if (!view) return v;
  Point a = view->convertPointFromView(Point{}, nullptr), b = view->convertPointFromView(v, nullptr);
  return {b.x - a.x, b.y - a.y};
}

Point PanGestureRecognizer::translationInView(const View* view) const {
  return vectorInView({lastCentroid_.x - origin_.x, lastCentroid_.y - origin_.y}, view);
}

Point PanGestureRecognizer::velocityInView(const View* view) const { return vectorInView(velocity_, view); }

void PanGestureRecognizer::touchesBegan(const std::vector<Touch*>&, const Event& event) {
  // A finger joining moves the centroid: keep the translation where it was.
  Point t{lastCentroid_.x - origin_.x, lastCentroid_.y - origin_.y};
  lastCentroid_ = centroid();
  // With the origin at x 100 and the centroid going from 120 to 160, the origin becomes 140 and
  // the translation stays 20.
  origin_ = {lastCentroid_.x - t.x, lastCentroid_.y - t.y};
  lastTime_ = event.timestamp;
}

void PanGestureRecognizer::touchesMoved(const std::vector<Touch*>&, const Event& event) {
  Point c = centroid();
  double dt = event.timestamp - lastTime_;
  // A move with the same timestamp as the last keeps the old velocity instead of dividing by zero.
  if (dt > 0) velocity_ = {(c.x - lastCentroid_.x) / dt, (c.y - lastCentroid_.y) / dt};
  lastCentroid_ = c;
  lastTime_ = event.timestamp;
  if (state() == GestureRecognizerState::Possible) {
    if (std::hypot(c.x - origin_.x, c.y - origin_.y) < kHysteresis) return;
    setState(GestureRecognizerState::Began);
  } else {
    setState(GestureRecognizerState::Changed);
  }
}

void PanGestureRecognizer::touchesEnded(const std::vector<Touch*>& ended, const Event&) {
  if (static_cast<int>(ended.size()) < numberOfTouches()) return;  // fingers still down
  setState(state() == GestureRecognizerState::Possible ? GestureRecognizerState::Failed
                                                       : GestureRecognizerState::Ended);
}

void PanGestureRecognizer::reset() {
  origin_ = lastCentroid_ = velocity_ = Point{};
  lastTime_ = 0;
}

}  // namespace platform

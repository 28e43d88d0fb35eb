/*
 * Measures how far two fingers move apart or together and gives the scale as their distance over a
 * starting distance. The second finger down sets that distance, moves update scale and velocity
 * before the state, and a lift ends a pinch under way.
 */
#include "platform/ui/PinchGestureRecognizer.h"

#include <cmath>

namespace platform {

double PinchGestureRecognizer::distance() const {
  const auto& t = touches();
  if (t.size() < 2) return 0;
  Point a = t[0]->locationInWindow(), b = t[1]->locationInWindow();
  return std::hypot(a.x - b.x, a.y - b.y);
}

void PinchGestureRecognizer::setScale(double scale) {
  double d = distance();
  scale_ = scale;
  // Moves the starting distance so later moves continue from the given scale: with fingers 150
  // apart, setting 1 makes it 150, and spreading them to 300 then gives 2.
  if (d > 0 && scale > 0) initialDistance_ = d / scale;
}

void PinchGestureRecognizer::touchesBegan(const std::vector<Touch*>&, const Event& event) {
  if (numberOfTouches() > 2) {
    // A third finger fails only a pinch that has not begun; one under way goes on with the first
    // two touches.
    if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Failed);
    return;
  }
  if (numberOfTouches() == 2) {
    initialDistance_ = distance();
    lastTime_ = event.timestamp;
  }
}

void PinchGestureRecognizer::touchesMoved(const std::vector<Touch*>&, const Event& event) {
  // Also keeps the division below from a starting distance of zero.
  if (initialDistance_ <= 0 || numberOfTouches() < 2) return;
  double d = distance();
  if (state() == GestureRecognizerState::Possible && std::abs(d - initialDistance_) < kHysteresis) return;
  double newScale = d / initialDistance_;
  double dt = event.timestamp - lastTime_;
  if (dt > 0) velocity_ = (newScale - scale_) / dt;
  scale_ = newScale;
  lastTime_ = event.timestamp;
  setState(state() == GestureRecognizerState::Possible ? GestureRecognizerState::Began
                                                       : GestureRecognizerState::Changed);
}

void PinchGestureRecognizer::touchesEnded(const std::vector<Touch*>&, const Event&) {
  if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Ended);
  } else if (numberOfTouches() >= 2) {
    setState(GestureRecognizerState::Failed);
  }
}

void PinchGestureRecognizer::reset() {
  initialDistance_ = 0;
  scale_ = 1;
  velocity_ = 0;
  lastTime_ = 0;
}

}  // namespace platform

/*
 * Compares the fingers' centroid with where it was at the last touch down, and settles on Ended or
 * Failed.
 */
#include "platform/ui/SwipeGestureRecognizer.h"

#include <cmath>

namespace platform {

void SwipeGestureRecognizer::touchesBegan(const std::vector<Touch*>&, const Event& event) {
  if (numberOfTouches() > touchesRequired_) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  // Each further finger restarts both place and clock, since it shifts the centroid.
  start_ = centroid();
  startTime_ = event.timestamp;
}

void SwipeGestureRecognizer::touchesMoved(const std::vector<Touch*>&, const Event& event) {
  if (event.timestamp - startTime_ > kMaximumDuration) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  if (numberOfTouches() != touchesRequired_) return;
  Point c = centroid();
  double dx = c.x - start_.x, dy = c.y - start_.y;
  unsigned stroke = 0;
  // A move of 60 across and 20 down is a right swipe; with 40 down neither test holds and it waits
  // for more movement.
  if (std::abs(dx) >= kMinimumDistance && std::abs(dy) <= std::abs(dx) / 2) stroke = dx > 0 ? SwipeRight : SwipeLeft;
  if (std::abs(dy) >= kMinimumDistance && std::abs(dx) <= std::abs(dy) / 2) stroke = dy > 0 ? SwipeDown : SwipeUp;
  if (stroke == 0) return;
  // A clear stroke in a direction not allowed fails at once.
  setState((stroke & direction_) ? GestureRecognizerState::Ended : GestureRecognizerState::Failed);
}

void SwipeGestureRecognizer::touchesEnded(const std::vector<Touch*>&, const Event&) {
  setState(GestureRecognizerState::Failed);  // lifted before a stroke was recognized
}

}  // namespace platform

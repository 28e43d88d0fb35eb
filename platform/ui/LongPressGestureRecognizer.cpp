/*
 * Runs a timer from the moment enough fingers are down and moves the recognizer's state on as it
 * fires or as the touches change. While the state is Possible, a move or a lift can only make it
 * fail; once the timer has set Began, the same calls report Changed and Ended.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include <cmath>

namespace platform {

void LongPressGestureRecognizer::touchesBegan(const std::vector<Touch*>&, const Event&) {
  if (state() != GestureRecognizerState::Possible) return;
  // A further finger cancels the running wait, whether it then fails the press or completes the
  // count.
  timer_.stop();
  if (numberOfTouches() > touchesRequired_) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  if (numberOfTouches() < touchesRequired_) return;
  start_ = centroid();
  // Held weakly, so a pending timer does not keep the recognizer alive.
  std::weak_ptr<GestureRecognizer> self = weak_from_this();
  timer_.start(minimumPressDuration_, false, [this, self] {
    auto keep = self.lock();  // the recognizer stays alive while its state's observers run
    if (!keep) return;
    if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Began);
  });
}

void LongPressGestureRecognizer::touchesMoved(const std::vector<Touch*>&, const Event&) {
  if (state() == GestureRecognizerState::Possible) {
    Point c = centroid();
    // Measured from the start, not from the last move: 6 across and 8 down is exactly 10 and still
    // holds.
    if (std::hypot(c.x - start_.x, c.y - start_.y) > allowableMovement_) {
      timer_.stop();
      setState(GestureRecognizerState::Failed);
    }
    return;
  }
  setState(GestureRecognizerState::Changed);
}

void LongPressGestureRecognizer::touchesEnded(const std::vector<Touch*>&, const Event&) {
  timer_.stop();
  setState(state() == GestureRecognizerState::Possible ? GestureRecognizerState::Failed
                                                       : GestureRecognizerState::Ended);
}

void LongPressGestureRecognizer::reset() { timer_.stop(); }

}  // namespace platform

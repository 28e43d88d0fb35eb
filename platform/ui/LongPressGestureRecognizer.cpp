#include "platform/ui/LongPressGestureRecognizer.h"

#include <cmath>

namespace platform {

LongPressGestureRecognizer::~LongPressGestureRecognizer() { stopTimer(); }

void LongPressGestureRecognizer::stopTimer() {
  if (timer_) timer_->invalidate();
  timer_.reset();
}

void LongPressGestureRecognizer::touchesBegan(const std::vector<Touch*>&, const Event&) {
  if (state() != GestureRecognizerState::Possible) return;
  stopTimer();
  if (numberOfTouches() > touchesRequired_) {
    setState(GestureRecognizerState::Failed);
    return;
  }
  if (numberOfTouches() < touchesRequired_) return;
  start_ = centroid();
  std::weak_ptr<GestureRecognizer> self = weak_from_this();
  timer_ = RunLoop::main().scheduleTimer(minimumPressDuration_, false, [this, self](Timer&) {
    auto keep = self.lock();
    if (!keep) return;
    timer_.reset();
    if (state() == GestureRecognizerState::Possible) setState(GestureRecognizerState::Began);
  });
}

void LongPressGestureRecognizer::touchesMoved(const std::vector<Touch*>&, const Event&) {
  if (state() == GestureRecognizerState::Possible) {
    Point c = centroid();
    if (std::hypot(c.x - start_.x, c.y - start_.y) > allowableMovement_) {
      stopTimer();
      setState(GestureRecognizerState::Failed);
    }
    return;
  }
  setState(GestureRecognizerState::Changed);
}

void LongPressGestureRecognizer::touchesEnded(const std::vector<Touch*>&, const Event&) {
  stopTimer();
  setState(state() == GestureRecognizerState::Possible ? GestureRecognizerState::Failed : GestureRecognizerState::Ended);
}

void LongPressGestureRecognizer::reset() { stopTimer(); }

}  // namespace platform

/*
 * Counts taps by following one group of fingers at a time: touchesBegan records the largest finger
 * count, and touchesEnded judges it once the last finger lifts. A matching tap either ends the
 * gesture or starts a timer that the next touch stops.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <cmath>

namespace platform {

void TapGestureRecognizer::touchesBegan(const std::vector<Touch*>&, const Event&) {
  waitTimer_.stop();
  if (numberOfTouches() > touchesRequired_) return fail();
  if (fingersThisTap_ == 0 && numberOfTouches() > 0) start_ = centroid();
  fingersThisTap_ = std::max(fingersThisTap_, numberOfTouches());
}

void TapGestureRecognizer::touchesMoved(const std::vector<Touch*>&, const Event&) {
  Point c = centroid();
  if (std::hypot(c.x - start_.x, c.y - start_.y) > kAllowableMovement) fail();
}

void TapGestureRecognizer::touchesEnded(const std::vector<Touch*>& ended, const Event&) {
  // Two fingers lifted one by one: at the first lift 1 < 2 returns, at the second 1 < 1 is false
  // and the tap is judged.
  if (static_cast<int>(ended.size()) < numberOfTouches()) return;  // fingers still down
  if (fingersThisTap_ != touchesRequired_) return fail();
  fingersThisTap_ = 0;
  if (++taps_ >= tapsRequired_) {
    setState(GestureRecognizerState::Ended);
    return;
  }
  std::weak_ptr<GestureRecognizer> self = weak_from_this();
  waitTimer_.start(kMaximumTapInterval, false, [this, self] {
    if (auto keep = self.lock()) fail();
  });
}

void TapGestureRecognizer::fail() {
  waitTimer_.stop();
  setState(GestureRecognizerState::Failed);
}

void TapGestureRecognizer::reset() {
  taps_ = 0;
  fingersThisTap_ = 0;
  waitTimer_.stop();
}

}  // namespace platform

/*
 * Runs the state machine that concrete recognizers drive from their touch handlers. Touches come
 * in through deliver, which keeps the list of those taking part and passes them to the handler for
 * their phase; the handlers answer with setState, which asks the delegate and runs the actions. A
 * finished or failed gesture keeps its state until its last touch is gone, and only then does
 * resetIfIdle make the recognizer ready for the next one.
 */
#include "platform/ui/GestureRecognizer.h"

#include <algorithm>

#include "platform/ui/View.h"

namespace platform {

GestureRecognizer::GestureRecognizer(Action action) { addAction(std::move(action)); }

void GestureRecognizer::addAction(Action action) {
  if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (enabled) return;
  // The cancel goes out while the touches are still listed, so an action can still ask for their
  // location. The list is emptied afterwards, and later phases of those touches are then ignored
  // by deliver as unknown.
  if (state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed) {
    setState(GestureRecognizerState::Cancelled);
  }
  touches_.clear();
  state_ = GestureRecognizerState::Possible;
  reset();
}

bool GestureRecognizer::isTracking() const {
  return state_ == GestureRecognizerState::Possible || state_ == GestureRecognizerState::Began ||
         state_ == GestureRecognizerState::Changed;
}

Point GestureRecognizer::centroid() const {
  // With no touch left the sum would be divided by zero; the last recorded place stands in.
  // Touches at (10, 20) and (30, 40) give (20, 30).
  if (touches_.empty()) return lastLocation_;
  Point sum;
  for (Touch* t : touches_) {
    sum.x += t->locationInWindow().x;
    sum.y += t->locationInWindow().y;
  }
  return {sum.x / touches_.size(), sum.y / touches_.size()};
}

Point GestureRecognizer::locationInView(const View* view) const {
  Point p = centroid();
  return view ? view->convertPointFromView(p, nullptr) : p;
}

void GestureRecognizer::setState(GestureRecognizerState state) {
  // The delegate is asked on the way out of Possible, for a discrete gesture going straight to
  // Ended too, but not when the gesture fails anyway. Its refusal turns the new state into Failed,
  // so no action runs.
  bool leavingPossible = state_ == GestureRecognizerState::Possible && state != GestureRecognizerState::Failed;
  if (leavingPossible && delegate_ && !delegate_->gestureRecognizerShouldBegin(*this)) {
    state = GestureRecognizerState::Failed;
  }
  state_ = state;
  if (state == GestureRecognizerState::Began || state == GestureRecognizerState::Ended) recognized_ = true;
  auto keep = shared_from_this();  // an action may remove the recognizer from its view
  if (state != GestureRecognizerState::Failed && state != GestureRecognizerState::Possible) {
    // The loop runs over a copy, since an action may add another one and so move the vector's
    // elements.
    auto actions = actions_;
    for (auto& action : actions) action(*this);
  }
  resetIfIdle();
}

void GestureRecognizer::touchesCancelled(const std::vector<Touch*>&, const Event&) {
  if (state_ == GestureRecognizerState::Began || state_ == GestureRecognizerState::Changed) {
    // A gesture that had begun tells its actions that it is over; one still in Possible fails
    // without calling them.
    setState(GestureRecognizerState::Cancelled);
  } else if (state_ == GestureRecognizerState::Possible) {
    setState(GestureRecognizerState::Failed);
  }
}

void GestureRecognizer::deliver(TouchPhase phase, const std::vector<Touch*>& delivered, const Event& event) {
  if (!enabled_) return;
  std::vector<Touch*> touches;
  for (Touch* t : delivered) {
    bool known = std::find(touches_.begin(), touches_.end(), t) != touches_.end();
    // A touch counts as new only at Began, and other phases count only for touches taken then. One
    // that began while the recognizer was disabled therefore stays unknown until it lifts.
    if (phase == TouchPhase::Began ? !known : known) touches.push_back(t);
  }
  if (touches.empty()) return;
  if (phase == TouchPhase::Began && touches_.empty()) recognized_ = false;  // a new gesture
  if (phase == TouchPhase::Began) touches_.insert(touches_.end(), touches.begin(), touches.end());
  lastLocation_ = centroid();
  if (isTracking()) {
    switch (phase) {
      case TouchPhase::Began: touchesBegan(touches, event); break;
      case TouchPhase::Moved: touchesMoved(touches, event); break;
      case TouchPhase::Ended: touchesEnded(touches, event); break;
      case TouchPhase::Cancelled: touchesCancelled(touches, event); break;
      case TouchPhase::Stationary: break;
    }
  }
  // Lifted touches leave the list after the handler has run, so touches() and numberOfTouches()
  // still include them there. Their place is recorded before the removal, for centroid() to return
  // once the list is empty.
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    lastLocation_ = centroid();
    std::erase_if(touches_, [&](Touch* t) { return std::find(touches.begin(), touches.end(), t) != touches.end(); });
  }
  resetIfIdle();
}

void GestureRecognizer::resetIfIdle() {
  if (!touches_.empty()) return;
  // recognized_ is left as it is, so hasRecognized() still answers for the finished gesture until
  // a new one's first touch.
  if (state_ == GestureRecognizerState::Ended || state_ == GestureRecognizerState::Cancelled ||
      state_ == GestureRecognizerState::Failed) {
    state_ = GestureRecognizerState::Possible;
    reset();
  }
}

}  // namespace platform

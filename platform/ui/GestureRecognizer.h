#pragma once
// A gesture recognizer: a state machine fed with the touches that the window delivers to its
// view (and the view's subviews). Continuous gestures go began -> changed... -> ended;
// discrete ones go straight to ended (recognized). Each state change but failure calls the
// actions. Once a gesture is recognized, the view stops getting its touches (they are cancelled
// there). Timing (long presses, waits between taps) runs on the main run loop's clock.
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

namespace platform {

class GestureRecognizer;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };

class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  // Asked before a new touch is given to the recognizer; NO keeps it away.
  virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
  // Asked before leaving the possible state; NO makes the recognizer fail.
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer&)>;

  explicit GestureRecognizer(Action action = {});
  virtual ~GestureRecognizer() = default;
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  void addAction(Action action);
  GestureRecognizerState state() const { return state_; }
  View* view() const { return view_; }
  // Disabling a recognizer in the middle of a gesture cancels it.
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);
  GestureRecognizerDelegate* delegate() const { return delegate_; }
  void setDelegate(GestureRecognizerDelegate* delegate) { delegate_ = delegate; }
  void setDelaysTouchesEnded(bool delays) { delaysTouchesEnded_ = delays; }

  int numberOfTouches() const { return static_cast<int>(touches_.size()); }
  // The centroid of the gesture's touches in `view` (nullptr: the window); after the last
  // touch lifted, where it lifted.
  Point locationInView(const View* view) const;
  // Whether this recognizer has taken the current (or just finished) gesture.
  bool hasRecognized() const { return recognized_; }

  // The window delivers touches here.
  void deliver(TouchPhase phase, const std::vector<Touch*>& touches, const Event& event);

 protected:
  virtual void touchesBegan(const std::vector<Touch*>& touches, const Event& event) = 0;
  virtual void touchesMoved(const std::vector<Touch*>& touches, const Event& event) = 0;
  virtual void touchesEnded(const std::vector<Touch*>& touches, const Event& event) = 0;
  virtual void touchesCancelled(const std::vector<Touch*>&, const Event&);
  // Back to the possible state: forget the gesture's own measurements.
  virtual void reset() {}

  void setState(GestureRecognizerState state);
  const std::vector<Touch*>& touches() const { return touches_; }
  Point centroid() const;   // of the live touches, in window coordinates
  bool isTracking() const;  // possible, began or changed

 private:
  friend class View;
  void resetIfIdle();

  std::vector<Action> actions_;
  View* view_ = nullptr;
  GestureRecognizerDelegate* delegate_ = nullptr;
  GestureRecognizerState state_ = GestureRecognizerState::Possible;
  bool enabled_ = true;
  bool recognized_ = false;
  bool delaysTouchesEnded_ = true;
  std::vector<Touch*> touches_;  // the window keeps them alive until they end
  Point lastLocation_;
};

}  // namespace platform

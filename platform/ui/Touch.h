#pragma once
// A finger on the screen and the event that carries it. The window makes them from synthetic
// input (Window::touchBegan and friends); views and gesture recognizers read them.
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

class View;
class Window;
class GestureRecognizer;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

class Touch {
 public:
  Touch(int identity, Window* window, Point locationInWindow, int tapCount, double timestamp, bool pointer = false);

  // The same finger keeps its identity from began to ended.
  int identity() const { return identity_; }
  TouchPhase phase() const { return phase_; }
  int tapCount() const { return tapCount_; }
  // Made by a desktop's mouse button: its tap count is the desktop's click count, known as the
  // button goes down, so a view need not wait to tell a single tap from a double one.
  bool isPointer() const { return pointer_; }
  // Seconds on the run loop's clock.
  double timestamp() const { return timestamp_; }
  // The view hit when the touch began, and the window it lives in.
  View* view() const { return view_.lock().get(); }
  Window* window() const { return window_; }
  Point locationInWindow() const { return location_; }
  // The location in `view`'s coordinates (nullptr: the window's).
  Point locationInView(const View* view) const;
  Point previousLocationInView(const View* view) const;

 private:
  friend class Window;
  int identity_;
  Window* window_;
  std::weak_ptr<View> view_;
  bool viewCancelled_ = false;  // a recognizer took the gesture away from the view
  Point location_;
  Point previousLocation_;
  int tapCount_;
  double timestamp_;
  bool pointer_;
  TouchPhase phase_ = TouchPhase::Began;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
};

// One touch event: every live touch, each in its phase.
struct Event {
  std::vector<std::shared_ptr<Touch>> allTouches;
  double timestamp = 0;
};

}  // namespace platform

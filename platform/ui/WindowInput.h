#pragma once
// The one way in for a desktop's mouse and keyboard: the desktop window turns its events into
// these calls, and tests' taps make the same calls, so a gesture that the window would not
// deliver fails there too. The desktop stands in for a touch screen with a hardware keyboard:
// - a click is a tap (a double click a touch with two taps); with Control held a drag is a
//   two-finger pinch about the press point;
// - a right click is a finger held for kHoldSeconds, so that whatever a hold opens opens;
// - the wheel scrolls what is under the pointer: a scroll view, a view that takes the wheel
//   itself, or a view that scrolls by its own pan (a remote session) as a two-finger drag;
// - the pointer moved with no button held goes to the view under it that follows the pointer
//   (nothing else sees it, as a touch screen has no such thing), not while a panel is modal;
// - while an alert or action sheet is up, a click on one of its buttons answers it and nothing
//   else is touched; Escape answers it with its cancel button, Return an alert with its default;
// - a press outside a popover on top is the tap outside it, which dismisses it and goes no further;
// - a form sheet is modal: what lies under it takes no touch and no key until it ends;
// - keys go only to a responder that the person sees: none that is hidden, whose tab is not
//   shown, or that a screen (presented, or placed over it) covers;
// - Escape acts on the topmost thing shown: it answers an alert or action sheet; otherwise the
//   first responder there calls its edit off, then a popover is dismissed, and a screen (one
//   presented, else the root's) is left by the way out it offers itself: its Cancel, Close or
//   Done bar button, the way back one level of its navigation stack, or a button or bar item so
//   titled, or a back button, that its views show, the views on top first, else a view of it
//   that is its way out while it shows (a player with its panels hidden). On the root screen a
//   responder that took the key keeps it;
// - a new size of the window is a new size of the screen, laid out as on a rotation.
// Main thread only.
#include <string>

#include "platform/foundation/TimerHandle.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/Geometry.h"

namespace platform {

class View;
class Window;

enum class MouseButton { Left, Right };

class WindowInput {
 public:
  static constexpr double kPinchSpread = 40;   // points from the press point to each finger
  static constexpr double kWheelStep = 40;     // points scrolled per wheel notch
  static constexpr double kHoldSeconds = 1.5;  // longer than any hold the screens wait for

  // Input for `window`; nullptr: the application's key window at each event.
  explicit WindowInput(Window* window = nullptr);
  // Calls off a touch still down.
  ~WindowInput();
  WindowInput(const WindowInput&) = delete;
  WindowInput& operator=(const WindowInput&) = delete;

  // The mouse; points in the window.
  void press(Point p, MouseButton button = MouseButton::Left, KeyModifiers modifiers = {}, int clicks = 1);
  void drag(Point p);
  void release(Point p, MouseButton button = MouseButton::Left);
  // A press and release at `p`.
  void click(Point p, MouseButton button = MouseButton::Left);
  // Where the button in progress went down.
  Point pressPoint() const { return pressPoint_; }
  // Notches of the wheel: positive to the right and away from the user.
  void wheel(Point p, double dx, double dy);
  // The pointer moved to `p` with no button held.
  void hover(Point p);

  // A named key (as DesktopKeyInput names them) going down and up.
  void keyDown(const std::string& key, KeyModifiers modifiers = {});
  void keyUp(const std::string& key);
  // Typed or pasted text: UTF-8, or else Latin-1.
  void type(const std::string& text);
  // What Ctrl+C copies: the first responder's selection, or "".
  std::string selectedText();
  // A responder that raised the keyboard (a session's keys, a key bar) and is no longer seen
  // (its tab went, a screen came over it) gives it up: neither stays drawn over what now shows.
  void dropUnseenKeyboard();

  // The window now shows `size` points.
  void resize(Size size);

 private:
  Window* window() const;
  bool dismissPopoverOutside(Point p);
  // The first responder, unless the person does not see it: hidden, in a tab not shown, or under
  // a screen presented or placed over it, which takes the keys.
  View* keyResponder() const;
  void escape();
  void endHold();

  Window* window_;
  enum class Gesture { None, Touch, Pinch, Hold, ModalButton } gesture_ = Gesture::None;
  Point pressPoint_;
  int modalButton_ = -1;
  Window* touched_ = nullptr;  // the window of the touch in progress
  TimerHandle holdTimer_;
  bool holdReleased_ = false;
};

}  // namespace platform

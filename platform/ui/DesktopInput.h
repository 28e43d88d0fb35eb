#pragma once
// What views take from a desktop's keyboard, mouse wheel and pointer beyond touches.
//
// A responder's desktop keyboard beyond typed text: the named keys ("Enter",
// "Backspace", "Delete", "Tab", "Escape", "ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown",
// "Home", "End", "PageUp", "PageDown", or a letter held with Control) going down and up, and
// the selection to copy. The desktop window hands these to the first responder that adopts it.
#include <string>

#include "platform/ui/Geometry.h"

namespace platform {

struct KeyModifiers {
  bool control = false;
  bool shift = false;
};

class DesktopKeyInput {
 public:
  virtual ~DesktopKeyInput() = default;
  // A named key went down; false when the responder had no use for it.
  virtual bool keyDown(const std::string& key, KeyModifiers modifiers) = 0;
  virtual void keyUp(const std::string&) {}
  // Text typed or pasted.
  virtual void typeText(const std::string& text) = 0;
  // The selected text, for copying; empty when nothing is selected. Not const: a view may have
  // to ask what it shows (a page) for its selection.
  virtual std::string selectedText() { return {}; }
};

// A screen's own view that is a way out of its screen whenever it shows, also while no button of
// it is drawn (a player whose panels, its Done button with them, are hidden): Escape leaves the
// screen by it when nothing shown above offers a way out.
class DesktopWayOut {
 public:
  virtual ~DesktopWayOut() = default;
  virtual void leaveScreen() = 0;
};

// A view that scrolls itself under the wheel (rather than through a scroll view): `dx`, `dy` in
// points at `point` of the view, positive to the right and down.
class DesktopWheelInput {
 public:
  virtual ~DesktopWheelInput() = default;
  virtual void wheel(Point point, double dx, double dy) = 0;
};

// A view that follows the pointer moving over it with no button held (a player whose panels
// faded shows them again, as a tap does): `point` in the view's coordinates.
class DesktopPointerInput {
 public:
  virtual ~DesktopPointerInput() = default;
  virtual void pointerMoved(Point point) = 0;
};

}  // namespace platform

/*
 * Answers what a pan does at its start, during its steps and at its end, without keeping any
 * state. The three answers must agree: a one-finger drag that start begins with a button press is
 * the case that end releases. The angle functions serve the DecideLock start.
 */
#include "session/input/PanDecision.h"

#include <cmath>

namespace tandor {

PanStart PanDecision::start(int mode, bool longMouseDown, int touches) {
  if (touches == 1 && ((mode == kMouseModeTouch && longMouseDown) || mode == kMouseModeDrag)) {
    return PanStart::DragAtFinger;
  }
  if (touches == 1 && mode == kMouseModeMouse && longMouseDown) return PanStart::DragAtPointer;
  return touches == 0 ? PanStart::Nothing : PanStart::DecideLock;
}

// Touch mode ignores the finger count here, while mouse and drag modes depend on it.
PanStep PanDecision::step(int mode, bool longMouseDown, int touches) {
  if (mode == kMouseModeTouch) return longMouseDown ? PanStep::Pointer : PanStep::Scroll;
  if (mode == kMouseModeMouse || mode == kMouseModeDrag) {
    if (touches == 1) return PanStep::Pointer;
    if (touches == 2) return PanStep::Scroll;
  }
  return PanStep::Nothing;
}

PanEnd PanDecision::end(int mode, bool longMouseDown, int touches) {
  if (touches == 1 && ((mode == kMouseModeTouch && longMouseDown) || (mode == kMouseModeMouse && longMouseDown) ||
                       mode == kMouseModeDrag)) {
    return PanEnd::Release;
  }
  if ((mode == kMouseModeTouch && !longMouseDown) ||
      ((mode == kMouseModeMouse || mode == kMouseModeDrag) && touches == 2)) {
    return PanEnd::Kinetic;
  }
  return PanEnd::Nothing;
}

double PanDecision::angle(platform::Point down, platform::Point location) {
  // With x as the first argument, zero points down instead of right: from (100, 100) to (150, 100)
  // gives 90.
  return std::atan2(location.x - down.x, location.y - down.y) * 180.0 / 3.14159265;
}

// Diagonals such as 45 stay free, and so does exactly 30. No movement gives angle 0 and thus the
// vertical lock.
int PanDecision::lockForAngle(double a) {
  if (a < -150 || a > 150 || (a > -30 && a < 30)) return kPanLockVertical;
  if ((a > 60 && a < 120) || (a > -120 && a < -60)) return kPanLockHorizontal;
  return kPanLockNone;
}

}  // namespace tandor

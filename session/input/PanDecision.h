#pragma once
// The input modes and the pan gesture's decisions: what its start does, whether each step moves
// the pointer or scrolls, what its end does, and the direction lock taken from where the finger
// first went. Pure functions of the mode, the finger count and whether the finger rested first.
#include "platform/ui/Geometry.h"

namespace tandor {

enum MouseMode : int {
  kMouseModeTouch = 0,
  kMouseModeMouse = 1,
  kMouseModeDrag = 2,
  kMouseModeMultiTouch = 4,
};

// Direction lock of a pan: 0 none, 1 horizontal only, 2 vertical only.
enum PanLock : int { kPanLockNone = 0, kPanLockHorizontal = 1, kPanLockVertical = 2 };

enum class PanStart {
  DragAtFinger,   // the button goes down where the finger went down
  DragAtPointer,  // the button goes down at the pointer
  DecideLock,     // a scroll or plain move: take the direction lock
  Nothing,
};
enum class PanStep { Pointer, Scroll, Nothing };
enum class PanEnd { Release, Kinetic, Nothing };

class PanDecision {
 public:
  PanDecision() = delete;

  // A finger that rested longer than this before moving drags in touch mode.
  static constexpr double kLongMouseDownSeconds = 0.5;

  static PanStart start(int mode, bool longMouseDown, int touches);
  static PanStep step(int mode, bool longMouseDown, int touches);
  static PanEnd end(int mode, bool longMouseDown, int touches);

  // The pan's direction in degrees from `down` to `location`: 0 straight down the screen,
  // +90 right, -90 left, +-180 up.
  static double angle(platform::Point down, platform::Point location);
  // Vertical within 30 degrees of up or down, horizontal within 30 degrees of left or right,
  // else none; every bound strict.
  static int lockForAngle(double degrees);
};

}  // namespace tandor

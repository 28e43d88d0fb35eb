// The pan gesture's decision table and its direction lock.
#include <gtest/gtest.h>

#include "session/input/PanDecision.h"

using namespace tandor;

// A gesture asks three questions in turn: what to do at its start, at each move and at its end.
// The answers must fit together. In these rows a start that presses the button always ends in a
// release, and a step that scrolls always ends in the kinetic tail.
TEST(PanDecisionTest, StartStepAndEndByModeFingersAndRest) {
  struct Case {
    int mode;
    bool longDown;
    int touches;
    PanStart start;
    PanStep step;
    PanEnd end;
  };
  // longDown, the rest before the move, changes the meaning of the finger count. In mouse mode one
  // finger moves the pointer without a button, and after a rest it drags at the pointer. With no
  // finger at all, nothing happens in any phase.
  const Case cases[] = {
      {kMouseModeTouch, false, 1, PanStart::DecideLock, PanStep::Scroll, PanEnd::Kinetic},
      {kMouseModeTouch, false, 2, PanStart::DecideLock, PanStep::Scroll, PanEnd::Kinetic},
      {kMouseModeTouch, true, 1, PanStart::DragAtFinger, PanStep::Pointer, PanEnd::Release},
      {kMouseModeTouch, true, 2, PanStart::DecideLock, PanStep::Pointer, PanEnd::Nothing},
      {kMouseModeMouse, false, 1, PanStart::DecideLock, PanStep::Pointer, PanEnd::Nothing},
      {kMouseModeMouse, true, 1, PanStart::DragAtPointer, PanStep::Pointer, PanEnd::Release},
      {kMouseModeMouse, true, 2, PanStart::DecideLock, PanStep::Scroll, PanEnd::Kinetic},
      {kMouseModeMouse, false, 3, PanStart::DecideLock, PanStep::Nothing, PanEnd::Nothing},
      {kMouseModeDrag, false, 1, PanStart::DragAtFinger, PanStep::Pointer, PanEnd::Release},
      {kMouseModeDrag, false, 2, PanStart::DecideLock, PanStep::Scroll, PanEnd::Kinetic},
      {kMouseModeMultiTouch, false, 1, PanStart::DecideLock, PanStep::Nothing, PanEnd::Nothing},
      {kMouseModeMouse, false, 0, PanStart::Nothing, PanStep::Nothing, PanEnd::Nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " long " << c.longDown << " touches " << c.touches);
    EXPECT_EQ(PanDecision::start(c.mode, c.longDown, c.touches), c.start);
    EXPECT_EQ(PanDecision::step(c.mode, c.longDown, c.touches), c.step);
    EXPECT_EQ(PanDecision::end(c.mode, c.longDown, c.touches), c.end);
  }
}

TEST(PanDecisionTest, DirectionLockFromTheFirstMove) {
  struct Case {
    platform::Point location;  // relative to where the finger went down
    int lock;
  };
  // The angle is measured from straight down, with positive values to the right: {0, 10} is 0
  // degrees and {10, 0} is 90. Under 30 degrees off the vertical axis locks vertically, up or
  // down, the same around the horizontal axis locks horizontally, and the diagonals between stay
  // free.
  const Case cases[] = {
      {{0, 10}, kPanLockVertical},   {{0, -10}, kPanLockVertical},  {{10, 10}, kPanLockNone},
      {{-10, -10}, kPanLockNone},    {{10, 0}, kPanLockHorizontal}, {{-10, 0}, kPanLockHorizontal},
      {{5, 10}, kPanLockVertical},    // 26.6 degrees
      {{6, 10}, kPanLockNone},        // 31.0 degrees
      {{10, 5}, kPanLockHorizontal},  // 63.4 degrees
      {{10, -6}, kPanLockNone},       // 121.0 degrees
      {{-5, -10}, kPanLockVertical},  // -153.4 degrees
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.location.x << "," << c.location.y);
    // Only the difference between the two points counts; the base of 100 keeps both coordinates
    // positive.
    EXPECT_EQ(PanDecision::lockForAngle(PanDecision::angle({100, 100}, {100 + c.location.x, 100 + c.location.y})),
              c.lock);
  }
  // The limits themselves are passed in directly, as a computed angle might miss them by a
  // rounding error. All three belong to the free range.
  EXPECT_EQ(PanDecision::lockForAngle(30), kPanLockNone);
  EXPECT_EQ(PanDecision::lockForAngle(60), kPanLockNone);
  EXPECT_EQ(PanDecision::lockForAngle(150), kPanLockNone);
}

// Touches on the session view: taps with scale and clamping, the quick second tap, pans that
// drag or scroll, multi-touch records with their resend timer, and the input modes. Fingers go
// through a real window and the real gesture recognizers; the messages are checked as the
// server decodes them.
#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/ui/Window.h"
#include "session/input/LocalZoom.h"
#include "session/input/TouchInput.h"
#include "tests/session/input/RecordingInputHost.h"
#include "tests/support/TempHome.h"

using namespace tandor;
using platform::Point;
using testsupport::pointer;
using Messages = std::vector<peers::ReceivedMessage>;

namespace {

// The session view's part: its touch callbacks go to the touch input.
class SessionViewStandIn : public platform::View {
 public:
  using View::View;
  // The pointer is used without a check, so it must be set before a finger touches the view. The
  // four callbacks pass touches and event on unchanged and do not call the base class.
  void touchesBegan(const std::vector<platform::Touch*>& t, const platform::Event& e) override {
    input->touchesBegan(t, e);
  }
  void touchesMoved(const std::vector<platform::Touch*>& t, const platform::Event& e) override {
    input->touchesMoved(t, e);
  }
  void touchesEnded(const std::vector<platform::Touch*>& t, const platform::Event& e) override {
    input->touchesEnded(t, e);
  }
  void touchesCancelled(const std::vector<platform::Touch*>& t, const platform::Event& e) override {
    input->touchesCancelled(t, e);
  }
  TouchInput* input = nullptr;
};

// Builds a type 17 message: the number of touches, then four fields for each, namely its number,
// x, y and phase. Passing {0, 22, 57, down} gives the fields {1, 0, 22, 57, down}, so callers must
// list complete groups of four.
peers::ReceivedMessage touches(std::vector<std::uint32_t> fields) {
  fields.insert(fields.begin(), static_cast<std::uint32_t>(fields.size() / 4));
  return testsupport::message(17, std::move(fields));
}

// The touch input is declared last because it is built from the host, the view and the zoom, and
// so it is also the first to be destroyed. The window is 1024 wide and 768 high, and the host's
// scale is 2 unless a test changes it.
struct TouchInputFixture : ::testing::Test {
  testsupport::TempHome home;
  platform::ManualClock clock;
  testsupport::RecordingInputHost host;
  std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(platform::Rect(0, 0, 1024, 768));
  std::shared_ptr<SessionViewStandIn> view = std::make_shared<SessionViewStandIn>(platform::Rect(0, 0, 1024, 768));
  LocalZoom zoom{host, *view};
  TouchInput input{host, *view, zoom};

  TouchInputFixture() {
    view->input = &input;
    window->setHidden(false);
    window->addSubview(view);
    input.install();
  }
  // The view outlives the touch input, so its pointer to it is cleared before the members are
  // destroyed.
  ~TouchInputFixture() override { view->input = nullptr; }

  // Every call leaves the clock 0.4 s further on, which tests that depend on the time between taps
  // have to count in.
  void tap(int finger, Point p) {
    window->touchBegan(finger, p);
    window->touchEnded(finger);
    clock.advanceSeconds(0.4);  // past the tap recognizer's wait for a second tap
  }
};

TEST_F(TouchInputFixture, TapClicksThroughTheMappingAndTheScale) {
  tap(1, {10, 20});
  // A point is multiplied by the scale and then shifted by 2 across and 17 down: 10 * 2 + 2 = 22
  // and 20 * 2 + 17 = 57. The shift itself is not scaled, so at 1.5 the point (300, 200) gives 452
  // and 317.
  EXPECT_EQ(host.messages(), (Messages{pointer(1, 22, 57), pointer(0, 22, 57)}));
  host.scale = 1.5;
  tap(1, {300, 200});
  EXPECT_EQ(host.messages().back(), pointer(0, 452, 317));
}

TEST_F(TouchInputFixture, PointerIsClampedAndRepeatsSuppressed) {
  struct Case {
    Point point;
    std::uint32_t x, y;
  };
  // Clamping comes before scaling. Negative values become 0, and values too large become 1023 on
  // both axes, giving 1023 * 2 + 2 = 2048 and 1023 * 2 + 17 = 2063. 1023.5 is still inside and is
  // kept, so it ends one pixel further on at 2049.
  const Case cases[] = {{{-5, 10}, 2, 37}, {{1500, 10}, 2048, 37}, {{1023.5, -1}, 2049, 17}, {{100, 2000}, 202, 2063}};
  for (const auto& c : cases) {
    input.mouseAtButtons(c.point, 1);
    EXPECT_EQ(host.messages().back(), pointer(1, c.x, c.y));
  }
  std::size_t before = host.messages().size();
  // The same place with the same buttons as the last message is not sent again.
  input.mouseAtButtons({100, 2000}, 1);
  EXPECT_EQ(host.messages().size(), before);
  input.mouseMoveByButtons({3.7, -2.2}, 0);
  // A relative move is scaled but gets no shift and no clamping: 7.4 is cut to 7 and -4.4 to -4,
  // which travels as the 16-bit value 0xFFFC.
  EXPECT_EQ(host.messages().back(), testsupport::message(19, {0, 7, 0xFFFF & static_cast<std::uint32_t>(-4)}));
}

TEST_F(TouchInputFixture, QuickSecondTapLandsOnTheFirst) {
  tap(1, {100, 100});                 // clock now 0.4 s after this tap
  // The taps are handed in directly, so the recognizer's own wait does not add to the times. This
  // one is sent at the first tap's place, 202, because a double click needs both clicks on the
  // same spot.
  input.singleFingerTap({115, 100});  // 15 points away, 0.4 s later: a double click
  clock.advanceSeconds(0.6);
  // Only 10 points away, but too late, so it keeps its own place: 110 * 2 + 2 = 222. It then
  // becomes the tap that the next one is measured against, 25 points away and without any delay.
  input.singleFingerTap({110, 100});  // 0.6 s later: where it lands
  input.singleFingerTap({135, 100});  // 25 points away: where it lands
  EXPECT_EQ(host.messages(),
            (Messages{pointer(1, 202, 217), pointer(0, 202, 217), pointer(1, 202, 217), pointer(0, 202, 217),
                      pointer(1, 222, 217), pointer(0, 222, 217), pointer(1, 272, 217), pointer(0, 272, 217)}));
}

TEST_F(TouchInputFixture, MouseModeClicksAtThePointerNotTheFinger) {
  input.setMouseMode(kMouseModeMouse);
  ASSERT_TRUE(input.mouseView()->image());
  EXPECT_EQ(input.mouseView()->image()->name(), "pointer.png");
  EXPECT_EQ(input.mouseView()->alpha(), 1.0);
  tap(1, {500, 500});
  // The finger's place plays no part; (2, 17) is just the fixed shift applied to a pointer that
  // has not been moved.
  EXPECT_EQ(host.messages(), (Messages{pointer(1, 2, 17), pointer(0, 2, 17)}));  // the pointer is at (0, 0)
  EXPECT_EQ(input.mouseView()->frame().origin, (Point{0, 0}));                   // the arrow's tip at the pointer
}

TEST_F(TouchInputFixture, DragModePanPressesAtTheFingerMovesAndReleases) {
  input.setMouseMode(kMouseModeDrag);
  window->touchBegan(1, {100, 100});
  // Five points are too few to start the pan, so nothing is sent yet. Once it starts, the press
  // goes where the finger first came down, y = 217, and not where the pan was recognized;
  // otherwise the drag would miss the object under the finger.
  window->touchMoved(1, {100, 105});
  window->touchMoved(1, {100, 130});
  window->touchEnded(1);
  EXPECT_EQ(host.messages(), (Messages{pointer(1, 202, 217), pointer(1, 202, 277), pointer(0, 202, 277)}));
}

TEST_F(TouchInputFixture, TouchModeDragsAfterARestAndScrollsAtOnce) {
  window->touchBegan(1, {100, 100});
  // The rest before the first move is what turns this pan into a drag; the same movement without
  // it scrolls, as below.
  clock.advanceSeconds(0.6);
  window->touchMoved(1, {100, 130});
  window->touchEnded(1);
  EXPECT_TRUE(input.longMouseDown());
  EXPECT_EQ(host.messages(), (Messages{pointer(1, 202, 217), pointer(1, 202, 277), pointer(0, 202, 277)}));
  EXPECT_TRUE(host.commands.empty());

  // Assigning clears the recorded messages in place; the touch input goes on using the same host
  // object.
  host = testsupport::RecordingInputHost();
  window->touchBegan(2, {300, 300});
  window->touchMoved(2, {300, 315});  // the pan begins: what it has moved so far is not scrolled
  window->touchMoved(2, {300, 355});
  window->touchEnded(2);
  clock.advanceSeconds(0.1);
  EXPECT_FALSE(input.longMouseDown());
  EXPECT_EQ(input.panLock(), kPanLockVertical);
  // Only the 40 points from 315 to 355 count, 80 server pixels, with the sign opposite to the
  // finger's movement.
  EXPECT_EQ(host.commands, std::vector<std::string>{"sb0,-80"});
}

TEST_F(TouchInputFixture, CancelledPanReleasesTheButtonItPressed) {
  input.setMouseMode(kMouseModeDrag);
  input.pan(platform::GestureRecognizerState::Began, {0, 30}, {}, 1, {100, 130});
  // A cancelled pan has to release the button just like an ended one, or the server would go on
  // dragging. The release goes to the last known place, 130 * 2 + 17 = 277.
  input.pan(platform::GestureRecognizerState::Cancelled, {0, 30}, {}, 1, {100, 130});
  ASSERT_EQ(host.messages().size(), 3u);
  EXPECT_EQ(host.messages()[0].fields[0], 1u);
  EXPECT_EQ(host.messages()[2], pointer(0, 202, 277));
}

TEST_F(TouchInputFixture, MultiTouchRecordsDownResendsFinalMoveAndUp) {
  input.setMouseMode(kMouseModeMultiTouch);
  window->touchBegan(7, {10, 20});
  // The finger does not move, but its record is sent again by the timer while it is down. Lifting
  // it does not end the sequence at once: a move at the last place comes before the up, which
  // needs the timer to run on for a moment.
  clock.advanceSeconds(0.12);
  window->touchEnded(7);
  clock.advanceSeconds(0.05);
  // The extra time shows that nothing follows the up: the record is gone and the timer has
  // stopped.
  clock.advanceSeconds(0.2);
  const std::uint32_t down = kTouchDown, move = kTouchMove, up = kTouchUp;
  EXPECT_EQ(host.messages(),
            (Messages{touches({0, 22, 57, down}), touches({0, 22, 57, move}), touches({0, 22, 57, move}),
                      touches({0, 22, 57, move}), touches({0, 22, 57, up})}));
  EXPECT_FALSE(input.multiTouchTimerRunning());
  EXPECT_EQ(input.touchRecordCount(), 0u);
  EXPECT_EQ(host.writes, 5);  // each batch written out at once
}

TEST_F(TouchInputFixture, TwoFingersAreCountedAndNumberedInTurn) {
  input.setMouseMode(kMouseModeMultiTouch);
  window->touchBegan(1, {10, 20});
  window->touchBegan(2, {30, 40});
  // Each message carries every finger that is down, numbered from 0 in the order they landed and
  // not by the window's finger numbers. The first finger has not moved, yet it is listed as a move
  // beside the second.
  window->touchMoved(2, {31, 40});
  const std::uint32_t down = kTouchDown, move = kTouchMove;
  EXPECT_EQ(host.messages(), (Messages{touches({0, 22, 57, down}), touches({0, 22, 57, move, 1, 62, 97, down}),
                                       touches({0, 22, 57, move, 1, 64, 97, move})}));
  // Cancelled touches must be finished like lifted ones, or the timer would keep resending them.
  window->touchCancelled(1);
  window->touchCancelled(2);
  clock.advanceSeconds(0.05);
  EXPECT_FALSE(input.multiTouchTimerRunning());
}

TEST_F(TouchInputFixture, FingerHeldAcrossAModeChangeIsStillFinished) {
  input.setMouseMode(kMouseModeMultiTouch);
  window->touchBegan(1, {10, 20});
  // The mode changes while a record is still open. The lift has to close it even though the new
  // mode would not start one; otherwise the server would keep a finger down and the timer would
  // never stop.
  input.setMouseMode(kMouseModeTouch);
  window->touchEnded(1);
  clock.advanceSeconds(0.05);
  EXPECT_EQ(host.messages().back(), touches({0, 22, 57, kTouchUp}));
  EXPECT_FALSE(input.multiTouchTimerRunning());
  std::size_t count = host.messages().size();
  clock.advanceSeconds(1);
  EXPECT_EQ(host.messages().size(), count);
}

TEST_F(TouchInputFixture, ModesSetThePointerViewAndTheRecognizers) {
  input.setMouseMode(kMouseModeMultiTouch);
  EXPECT_TRUE(view->isMultipleTouchEnabled());
  // In this mode the raw touches go to the server, so a recognizer left on would add clicks or
  // scrolls of its own for the same fingers.
  for (const auto& r : input.recognizers()) EXPECT_FALSE(r->isEnabled());
  tap(1, {10, 20});
  EXPECT_TRUE(host.messages().empty() == false);
  for (const auto& m : host.messages()) EXPECT_EQ(m.type, 17);  // no recognizer fired

  input.setMouseMode(3);
  for (const auto& r : input.recognizers()) EXPECT_TRUE(r->isEnabled());
  input.setMouseMode(kMouseModeTouch);
  // Touch mode makes the pointer invisible through its alpha alone; the view is not marked as
  // hidden.
  EXPECT_EQ(input.mouseView()->alpha(), 0);
  EXPECT_FALSE(input.mouseView()->isHidden());
}

TEST_F(TouchInputFixture, DuringTheCountdownATouchOnlyResetsTheInactivityTimer) {
  host.countingDown = true;
  input.setMouseMode(kMouseModeMultiTouch);
  window->touchBegan(1, {10, 20});
  // The touch is used up by the reset: it neither counts as an interaction nor reaches the server,
  // even in multi-touch mode.
  EXPECT_EQ(host.inactivityResets, 1);
  EXPECT_EQ(host.interactions, 0);
  EXPECT_TRUE(host.messages().empty());
  window->touchEnded(1);
}

TEST_F(TouchInputFixture, ThreeFingerTapTogglesTheKeyboard) {
  for (int round = 0; round < 2; ++round) {
    // All three fingers are down before the first one lifts, as the tap needs them together. The
    // first round brings the keyboard up and the second puts it away.
    for (int finger = 1; finger <= 3; ++finger) window->touchBegan(finger, {100.0 * finger, 100});
    for (int finger = 1; finger <= 3; ++finger) window->touchEnded(finger);
    clock.advanceSeconds(0.4);
    EXPECT_EQ(host.keyboardUp, round == 0);
  }
}

}  // namespace

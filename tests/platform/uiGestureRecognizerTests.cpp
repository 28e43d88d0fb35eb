// Each gesture recognizer's state machine, fed with synthetic touch sequences through a window
// on the manual clock; and how the window shares touches between recognizers, views and an
// intercepting delegate.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Text.h"
#include "platform/ui/EventInterceptWindow.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace platform {
namespace {

// One step of a touch sequence: d(own), m(ove), u(p) a finger at (x, y), or w(ait) x seconds.
struct Step {
  char op;
  int finger;
  double x, y;
};
Step down(int f, double x, double y) { return {'d', f, x, y}; }
Step move(int f, double x, double y) { return {'m', f, x, y}; }
// Lifting needs no position, since touchEnded() takes only the finger.
Step up(int f) { return {'u', f, 0, 0}; }
// The seconds travel in x, and the finger is unused.
Step wait(double s) { return {'w', 0, s, 0}; }

// States without a name here come out as "?", so an action called in an unexpected state makes the
// comparison fail instead of passing unnoticed.
const char* stateName(GestureRecognizerState s) {
  switch (s) {
    case GestureRecognizerState::Began: return "began";
    case GestureRecognizerState::Changed: return "changed";
    case GestureRecognizerState::Ended: return "ended";
    case GestureRecognizerState::Cancelled: return "cancelled";
    default: return "?";
  }
}

// One row of the table: a recognizer to make, the touches to feed it and the action calls that
// must follow. An empty expected string means the action must never be called.
struct GestureCase {
  const char* name;
  // Makes the recognizer; the report function adds what it measures to each state.
  std::function<std::shared_ptr<GestureRecognizer>()> make;
  std::vector<Step> steps;
  const char* expected;  // the action calls, in order
};

// Picks the measurements by the recognizer's actual type; a tap or long press adds nothing to its
// state name. %g drops trailing zeros, so a pan prints as "(30,0 v260,-30)" and the table can hold
// short literals.
std::string measure(GestureRecognizer& r) {
  if (auto* pan = dynamic_cast<PanGestureRecognizer*>(&r)) {
    Point t = pan->translationInView(nullptr), v = pan->velocityInView(nullptr);
    return text::format("(%g,%g v%g,%g)", t.x, t.y, v.x, v.y);
  }
  if (auto* pinch = dynamic_cast<PinchGestureRecognizer*>(&r)) return text::format("(%g)", pinch->scale());
  return "";
}

class GestureTest : public ::testing::TestWithParam<GestureCase> {};

// Sends the steps through a real window, so hit testing and touch delivery are exercised along
// with the recognizer. The view fills the window, so every position in the table lands on it.
TEST_P(GestureTest, ReportsTheStatesOfTheSequence) {
  ManualClock clock;
  auto window = std::make_shared<Window>(Rect(0, 0, 400, 400));
  window->setHidden(false);
  auto view = std::make_shared<View>(Rect(0, 0, 400, 400));
  window->addSubview(view);
  auto recognizer = GetParam().make();
  std::vector<std::string> calls;
  // Measured inside the action, because the state and values belong to that moment and the next
  // step may change them.
  recognizer->addAction([&](GestureRecognizer& r) { calls.push_back(stateName(r.state()) + measure(r)); });
  view->addGestureRecognizer(recognizer);
  for (const Step& s : GetParam().steps) {
    switch (s.op) {
      case 'd': window->touchBegan(s.finger, {s.x, s.y}); break;
      case 'm': window->touchMoved(s.finger, {s.x, s.y}); break;
      case 'u': window->touchEnded(s.finger); break;
      case 'w': clock.advanceSeconds(s.x); break;
    }
  }
  clock.advanceSeconds(1);  // let any pending wait run out
  EXPECT_EQ(text::join(calls, " "), GetParam().expected);
}

// Returns a factory, not a recognizer: the table is built before any test runs, while each
// recognizer has to be made fresh in its test, after the manual clock exists. An empty configure
// leaves the defaults.
template <class T>
std::function<std::shared_ptr<GestureRecognizer>()> make(std::function<void(T&)> configure = {}) {
  return [configure] {
    auto r = std::make_shared<T>();
    if (configure) configure(*r);
    return r;
  };
}

// PanDragged starts at (10,10). The move to (14,13) covers 5 points, too little to begin; (40,10)
// begins it with translation 30,0. Velocity comes from the last move: 26 and -3 points in 0.1 s
// give 260,-30, then 20 points give 200. With two fingers the centre goes from 20 to 40 to 60,
// hence 20 and 40, and with no time passing the velocity is 0. Pinch scale is finger distance over
// starting distance: 200/100 is 2, 50/100 is 0.5, while 102/100 is too small a change to begin.
const GestureCase kGestureCases[] = {
    {"TapRecognized", make<TapGestureRecognizer>(), {down(1, 50, 50), up(1)}, "ended"},
    {"TapSmallWobble", make<TapGestureRecognizer>(), {down(1, 50, 50), move(1, 55, 53), up(1)}, "ended"},
    {"TapMovedTooFar", make<TapGestureRecognizer>(), {down(1, 50, 50), move(1, 70, 50), up(1)}, ""},
    {"TapWithTwoFingersWhenOneIsRequired",
     make<TapGestureRecognizer>(),
     {down(1, 50, 50), down(2, 80, 50), up(1), up(2)},
     ""},
    {"DoubleTap",
     make<TapGestureRecognizer>([](auto& t) { t.setNumberOfTapsRequired(2); }),
     {down(1, 50, 50), up(1), wait(0.2), down(1, 52, 50), up(1)},
     "ended"},
    {"DoubleTapTooSlow",
     make<TapGestureRecognizer>([](auto& t) { t.setNumberOfTapsRequired(2); }),
     {down(1, 50, 50), up(1), wait(0.5), down(1, 50, 50), up(1)},
     ""},
    {"ThreeFingerTap",
     make<TapGestureRecognizer>([](auto& t) { t.setNumberOfTouchesRequired(3); }),
     {down(1, 50, 50), down(2, 60, 50), down(3, 70, 50), up(1), up(2), up(3)},
     "ended"},
    {"ThreeFingerTapWithOne",
     make<TapGestureRecognizer>([](auto& t) { t.setNumberOfTouchesRequired(3); }),
     {down(1, 50, 50), up(1)},
     ""},

    {"LongPressHeld",
     make<LongPressGestureRecognizer>(),
     {down(1, 50, 50), wait(0.6), move(1, 55, 50), up(1)},
     "began changed ended"},
    {"LongPressLiftedEarly", make<LongPressGestureRecognizer>(), {down(1, 50, 50), wait(0.4), up(1)}, ""},
    {"LongPressMovedBeforeTime",
     make<LongPressGestureRecognizer>(),
     {down(1, 50, 50), move(1, 70, 50), wait(0.6), up(1)},
     ""},
    {"LongPressMovesFreelyOnceBegun",
     make<LongPressGestureRecognizer>(),
     {down(1, 50, 50), wait(0.5), move(1, 150, 50), up(1)},
     "began changed ended"},
    {"LongPressShortDuration",
     make<LongPressGestureRecognizer>([](auto& l) { l.setMinimumPressDuration(0.1); }),
     {down(1, 50, 50), wait(0.2), up(1)},
     "began ended"},

    {"PanDragged",
     make<PanGestureRecognizer>(),
     {down(1, 10, 10), wait(0.1), move(1, 14, 13), wait(0.1), move(1, 40, 10), wait(0.1), move(1, 60, 10), up(1)},
     "began(30,0 v260,-30) changed(50,0 v200,0) ended(50,0 v200,0)"},
    {"PanNeverMovedFarEnough", make<PanGestureRecognizer>(), {down(1, 10, 10), move(1, 15, 15), up(1)}, ""},
    {"PanWithTwoFingersMeasuresTheirCentre",
     make<PanGestureRecognizer>(),
     {down(1, 10, 10), down(2, 30, 10), move(1, 50, 10), move(2, 70, 10), up(1), up(2)},
     "began(20,0 v0,0) changed(40,0 v0,0) ended(40,0 v0,0)"},

    {"PinchOut",
     make<PinchGestureRecognizer>(),
     {down(1, 100, 100), down(2, 200, 100), wait(0.5), move(2, 300, 100), wait(0.5), move(2, 150, 100), up(1), up(2)},
     "began(2) changed(0.5) ended(0.5)"},
    {"PinchNeedsTwoFingers", make<PinchGestureRecognizer>(), {down(1, 100, 100), move(1, 300, 100), up(1)}, ""},
    {"PinchSteadyFingers",
     make<PinchGestureRecognizer>(),
     {down(1, 100, 100), down(2, 200, 100), move(2, 202, 100), up(1), up(2)},
     ""},

};

// The row's name becomes the last part of the test's name, so names must be unique and hold only
// characters that GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Cases, GestureTest, ::testing::ValuesIn(kGestureCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A view that records the touches it is handed.
class TouchLog : public View {
 public:
  using View::View;
  void touchesBegan(const std::vector<Touch*>&, const Event&) override { log.push_back("began"); }
  void touchesMoved(const std::vector<Touch*>&, const Event&) override { log.push_back("moved"); }
  void touchesEnded(const std::vector<Touch*>&, const Event&) override { log.push_back("ended"); }
  void touchesCancelled(const std::vector<Touch*>&, const Event&) override { log.push_back("cancelled"); }
  std::vector<std::string> log;
};

// Turns away touches that landed on one chosen view and lets touches on other views through.
class Refuser : public GestureRecognizerDelegate {
 public:
  bool gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch& touch) override {
    return touch.view() != refused;
  }
  View* refused = nullptr;
};

// Nests a child in the lower right corner of a view and puts the pan recognizer on the outer view.
// A touch at (310,310) therefore belongs to the child but can still reach the pan through its
// ancestor, while one at (10,10) belongs to the outer view.
class TouchRoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = std::make_shared<EventInterceptWindow>(Rect(0, 0, 400, 400));
    window->setHidden(false);
    view = std::make_shared<TouchLog>(Rect(0, 0, 400, 400));
    child = std::make_shared<TouchLog>(Rect(300, 300, 100, 100));
    window->addSubview(view);
    view->addSubview(child);
    pan = std::make_shared<PanGestureRecognizer>(
        [this](GestureRecognizer& r) { panStates.push_back(stateName(r.state())); });
    view->addGestureRecognizer(pan);
  }
  // A single long move is enough to begin the pan, so a drag gives "began" on the move and "ended"
  // on the lift, with no "changed" between. The clock does not move.
  void drag(Point from, Point to) {
    window->touchBegan(1, from);
    window->touchMoved(1, to);
    window->touchEnded(1);
  }
  // Declared first, so it exists before the window and the recognizer are made and is destroyed
  // after them.
  ManualClock clock;
  std::shared_ptr<EventInterceptWindow> window;
  std::shared_ptr<TouchLog> view, child;
  std::shared_ptr<PanGestureRecognizer> pan;
  std::vector<std::string> panStates;
};

TEST_F(TouchRoutingTest, ARecognizedGestureCancelsTheViewsTouches) {
  drag({10, 10}, {100, 10});
  // The move that begins the pan reaches the view as a cancellation, not as "moved", and the lift
  // is not handed to it at all.
  EXPECT_EQ(view->log, (std::vector<std::string>{"began", "cancelled"}));
}

TEST_F(TouchRoutingTest, RecognizersOfAncestorsSeeTouchesOnSubviewsUnlessTheirDelegateRefuses) {
  drag({310, 310}, {390, 310});
  EXPECT_EQ(panStates, (std::vector<std::string>{"began", "ended"}));
  Refuser refuser;
  refuser.refused = child.get();
  pan->setDelegate(&refuser);
  // Forgets the first drag, so that the check below speaks only for the refused one.
  panStates.clear();
  drag({310, 310}, {390, 310});
  EXPECT_TRUE(panStates.empty());
  ASSERT_FALSE(child->log.empty());
  // The child's log still holds the first drag too, so only its last entry is compared. "ended"
  // there shows that nothing cancelled the touch once the pan had refused it.
  EXPECT_EQ(child->log.back(), "ended");
}

TEST_F(TouchRoutingTest, DisablingARecognizerMidGestureCancelsIt) {
  window->touchBegan(1, {10, 10});
  window->touchMoved(1, {100, 10});
  pan->setEnabled(false);
  // The finger is still down, but the cancelled gesture must not pick up again: neither this move
  // nor the lift may add a state.
  window->touchMoved(1, {150, 10});
  window->touchEnded(1);
  EXPECT_EQ(panStates, (std::vector<std::string>{"began", "cancelled"}));
  // Enabling it again must leave nothing over from the cancelled gesture, so a new drag runs
  // through to its end.
  pan->setEnabled(true);
  drag({10, 10}, {100, 10});
  EXPECT_EQ(panStates.back(), "ended");
}

// The recognizer and the list it writes to are declared outside the inner block, so both outlive
// the window. The block ends with the finger still down, and destroying the window has to finish
// the gesture.
TEST(TouchLifetimeTest, AWindowGoingAwayCancelsItsTouches) {
  ManualClock clock;
  std::vector<std::string> states;
  auto pan =
      std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) { states.push_back(stateName(r.state())); });
  {
    auto window = std::make_shared<Window>(Rect(0, 0, 100, 100));
    window->setHidden(false);
    window->addGestureRecognizer(pan);
    window->touchBegan(1, {10, 10});
    window->touchMoved(1, {60, 10});
  }
  EXPECT_EQ(states, (std::vector<std::string>{"began", "cancelled"}));
  // The recognizer must hold neither touches nor a view once the window they came from is gone.
  EXPECT_EQ(pan->numberOfTouches(), 0);
  EXPECT_EQ(pan->view(), nullptr);
}

// Counts each event before answering, so swallowed events are counted as well. Returning true
// keeps the event from the views.
class Interceptor : public EventInterceptDelegate {
 public:
  bool interceptEvent(const Event& event) override {
    ++seen;
    lastTouchCount = static_cast<int>(event.allTouches.size());
    return swallow;
  }
  int seen = 0;
  int lastTouchCount = 0;
  bool swallow = false;
};

TEST_F(TouchRoutingTest, TheInterceptDelegateSeesEveryEventFirst) {
  Interceptor interceptor;
  window->setEventInterceptDelegate(&interceptor);
  window->touchBegan(1, {10, 10});
  window->touchBegan(2, {20, 10});
  // An event carries all the fingers that are down, not just the one that changed.
  EXPECT_EQ(interceptor.lastTouchCount, 2);
  window->touchEnded(1);
  window->touchEnded(2);
  EXPECT_EQ(interceptor.seen, 4);
  // The same four events reach the view, since the interceptor let them pass and no finger moved
  // to start the pan and cancel them.
  EXPECT_EQ(view->log.size(), 4u);

  interceptor.swallow = true;
  view->log.clear();
  drag({10, 10}, {100, 10});
  EXPECT_TRUE(view->log.empty());
  // Four events from before plus the began, moved and ended of the drag: the delegate still sees
  // what the view no longer gets.
  EXPECT_EQ(interceptor.seen, 7);
}

}  // namespace
}  // namespace platform

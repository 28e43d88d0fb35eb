// The framebuffer session's touches: taps, drags, the wheel, long presses and the zoom, by
// mouse mode, as the event filter receives them, on the manual clock.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowInput.h"
#include "session/framebuffer/VNCScrollerView.h"
#include "session/framebuffer/VNCView.h"
#include "session/framebuffer/input/EventFilter.h"
#include "tests/session/framebuffer/RecordingInputTarget.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

using Log = std::vector<std::string>;
constexpr double kZoom = VNCScrollerView::kStartZoom;

class ScrollerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main();
    platform::Application::shared().launch();
    window = std::make_shared<platform::Window>(platform::Rect(0, 0, 480, 320));
    window->setHidden(false);
    makeView(false);
  }
  void TearDown() override {
    view->stop();
    window.reset();
  }
  void makeView(bool browserMode) {
    if (view) {
      view->stop();
      view->removeFromSuperview();
    }
    view = std::make_shared<VNCView>(platform::Rect(0, 0, 480, 320), browserMode);
    window->addSubview(view);
    filter.setConnection(&target);
    scroller().setEventFilter(&filter);
  }
  VNCScrollerView& scroller() { return *view->getScrollerView(); }
  // A point of the view for a remote position.
  static platform::Point at(double remoteX, double remoteY) { return {remoteX * kZoom, remoteY * kZoom}; }
  void tap(platform::Point p, int finger = 1) {
    window->touchBegan(finger, p);
    window->touchEnded(finger);
  }
  Log take() { return std::exchange(target.log, {}); }

  platform::ManualClock clock;
  testsupport::TempHome home;
  RecordingInputTarget target;
  EventFilter filter;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<VNCView> view;
};

TEST_F(ScrollerTest, ATouchPositionIsDividedByTheZoom) {
  window->touchBegan(1, {240, 160});
  window->touchEnded(1);
  clock.advanceSeconds(0.69);
  EXPECT_EQ(take(), Log{});
  clock.advanceSeconds(0.02);
  // (512, 341.33...) sent as its integer parts by the recorder.
  EXPECT_EQ(take(), (Log{"mouse 512 341 1", "mouse 512 341 0"}));
}

TEST_F(ScrollerTest, AFingerThatMovesFourPixelsTapsAndOneThatMovesFiveDrags) {
  window->touchBegan(1, at(100, 100));
  window->touchMoved(1, at(104, 104));
  window->touchEnded(1);
  clock.advanceSeconds(0.7);
  EXPECT_EQ(take(), (Log{"mouse 100 100 1", "mouse 100 100 0"}));
  window->touchBegan(1, at(300, 100));
  window->touchMoved(1, at(305, 100));
  window->touchEnded(1);
  clock.advanceSeconds(0.7);
  // Touch mode: a drag turns the wheel (none yet for 5 pixels); it moves the pointer there.
  EXPECT_EQ(take(), (Log{"mouse 300 100 0"}));
}

TEST_F(ScrollerTest, TouchModeTurnsTheWheelEveryFiftyPixelsAtTheTouchDownPoint) {
  window->touchBegan(1, at(200, 100));
  window->touchMoved(1, at(200, 220));
  window->touchEnded(1);
  EXPECT_EQ(take(),
            (Log{"mouse 200 100 0", "mouse 200 100 8", "mouse 200 100 0", "mouse 200 100 8", "mouse 200 100 0"}));
  clock.advanceSeconds(0.8);
  EXPECT_EQ(take(), Log{}) << "a drag is no tap";
}

// The desktop's wheel, through the window's own path, turns the remote wheel under the pointer
// in every mode, a browser tab's included, and leaves the picture where it is.
TEST_F(ScrollerTest, TheDesktopWheelTurnsTheRemoteWheelUnderThePointer) {
  for (bool browserMode : {false, true}) {
    for (int mode : {0, 1, 2}) {  // touch, mouse, drag
      SCOPED_TRACE(std::string(browserMode ? "browser tab, " : "session, ") + "mouse mode " + std::to_string(mode));
      makeView(browserMode);
      scroller().updateBrowserSizeWithMaxXMaxYCurrentXCurrentY(4000, 4000, 1000, 1000);
      scroller().setMouseMode(mode);
      take();
      const platform::Point offset = scroller().contentOffset();
      platform::WindowInput input(window.get());
      input.wheel(at(200, 100), 0, 1);  // a notch away from the user: what is above
      input.wheel(at(300, 120), 0, -2);
      input.wheel(at(300, 120), -1, 0);
      EXPECT_EQ(take(), (Log{"mouse 200 100 8", "mouse 200 100 0", "mouse 300 120 16", "mouse 300 120 0",
                             "mouse 300 120 16", "mouse 300 120 0", "mouse 300 120 32", "mouse 300 120 0"}));
      EXPECT_EQ(scroller().contentOffset(), offset);
    }
  }
}

TEST_F(ScrollerTest, ALongPressDragsWithTheButtonDown) {
  window->touchBegan(1, at(100, 100));
  clock.advanceSeconds(0.5);
  window->touchMoved(1, at(150, 100));
  window->touchEnded(1);
  EXPECT_EQ(take(), (Log{"mouse 100 100 1", "mouse 150 100 1", "mouse 150 100 0"}));
}

TEST_F(ScrollerTest, MouseModeMovesThePointerByTheFingersTravelInsideTheRemoteArea) {
  scroller().setMouseMode(1);
  const platform::Point start = scroller().mousePosition();
  window->touchBegan(1, at(100, 100));
  window->touchMoved(1, at(160, 120));
  EXPECT_EQ(scroller().mousePosition(), (platform::Point{start.x + 60, start.y + 20}));
  window->touchMoved(1, at(100 + 5000, 100 + 5000));
  window->touchEnded(1);
  EXPECT_EQ(scroller().mousePosition(), (platform::Point{480 / kZoom - 1, 320 / kZoom - 1}));
  for (const auto& line : take()) EXPECT_TRUE(line.ends_with(" 0")) << line << ": no button is pressed";
}

TEST_F(ScrollerTest, DragModePressesAtTheTouchDownPointAndReleasesAtTheEnd) {
  scroller().setMouseMode(2);
  window->touchBegan(1, at(100, 100));
  window->touchMoved(1, at(120, 100));
  window->touchEnded(1);
  EXPECT_EQ(take(), (Log{"mouse 100 100 1", "mouse 120 100 1", "mouse 120 100 0"}));
}

TEST_F(ScrollerTest, ATwoFingerTapRightClicksOutsideABrowserTabOnly) {
  for (bool browserMode : {false, true}) {
    makeView(browserMode);
    scroller().setMouseMode(2);
    // The second finger's touch-down is the last one: the click goes there.
    window->touchBegan(1, at(100, 100));
    window->touchBegan(2, at(200, 100));
    window->touchEnded(1);
    window->touchEnded(2);
    clock.advanceSeconds(0.7);
    EXPECT_EQ(take(), browserMode ? Log{} : (Log{"mouse 200 100 4", "mouse 200 100 0"})) << browserMode;
  }
}

TEST_F(ScrollerTest, ADoubleTapInTouchModeZoomsAroundThePoint) {
  tap(at(512, 341));
  clock.advanceSeconds(0.3);
  tap(at(512, 341));
  clock.advanceSeconds(0.7);
  EXPECT_DOUBLE_EQ(scroller().zoomScale(), 2.0);
  EXPECT_TRUE(scroller().isScrollEnabled());
}

// A mouse's click goes out with no wait for a second one, the clock standing still: the desktop
// counts its double clicks as the button goes down, and a double click still means what a double
// tap does (a zoom in touch mode; in mouse mode the second click makes the server's double click).
TEST_F(ScrollerTest, AMouseClickGoesOutAtOnceAndADoubleClickKeepsItsMeaning) {
  platform::WindowInput input(window.get());
  input.press(at(100, 100));
  input.release(at(100, 100));
  EXPECT_EQ(take(), (Log{"mouse 100 100 1", "mouse 100 100 0"}));
  input.press(at(100, 100), platform::MouseButton::Left, {}, 2);
  input.release(at(100, 100));
  EXPECT_EQ(take(), Log{});
  EXPECT_DOUBLE_EQ(scroller().zoomScale(), 2.0);

  makeView(false);
  scroller().setMouseMode(1);
  take();
  const platform::Point pointer = scroller().mousePosition();
  const std::string click =
      "mouse " + std::to_string(static_cast<int>(pointer.x)) + " " + std::to_string(static_cast<int>(pointer.y));
  input.press(at(100, 100));
  input.release(at(100, 100));
  input.press(at(100, 100), platform::MouseButton::Left, {}, 2);
  input.release(at(100, 100));
  EXPECT_EQ(take(), (Log{click + " 1", click + " 0", click + " 1", click + " 0"}));
  clock.advanceSeconds(1);
  EXPECT_EQ(take(), Log{});
}

TEST_F(ScrollerTest, AZoomSettlesIntoTheCurrentZoomAfterOneSecond) {
  scroller().setZoomScale(2.0);
  scroller().scrollViewDidEndZoomingWithViewAtScale(scroller(), nullptr, 2.0);
  clock.advanceSeconds(0.99);
  EXPECT_DOUBLE_EQ(scroller().currentZoom(), kZoom);
  clock.advanceSeconds(0.02);
  EXPECT_DOUBLE_EQ(scroller().currentZoom(), 0.9375);
  EXPECT_DOUBLE_EQ(scroller().zoomScale(), 1.0);
  EXPECT_DOUBLE_EQ(scroller().minimumZoomScale(), 0.5);
  EXPECT_NEAR(scroller().maximumZoomScale(), 5.333, 0.001);
}

TEST_F(ScrollerTest, ThePageExtentBecomesTheContentInset) {
  scroller().updateBrowserSizeWithMaxXMaxYCurrentXCurrentY(2000, 3000, 0, 100);
  EXPECT_EQ(scroller().contentInset(), (platform::EdgeInsets{46.875, 0, 1359.375, 937.5}));
}

TEST_F(ScrollerTest, ADragOverTheRemotePageInABrowserTabKeepsToTheAxisItStartedAlong) {
  makeView(true);
  scroller().updateBrowserSizeWithMaxXMaxYCurrentXCurrentY(4000, 4000, 1000, 1000);
  const platform::EdgeInsets extent = scroller().contentInset();
  // Mostly upwards, drifting left: the page moves up only.
  window->touchBegan(1, {300, 250});
  window->touchMoved(1, {290, 200});
  window->touchMoved(1, {260, 100});
  EXPECT_EQ(scroller().contentOffset().x, 0);
  EXPECT_EQ(scroller().contentOffset().y, 150);
  // An extent that comes while the finger is down would pull the page from under it.
  scroller().updateBrowserSizeWithMaxXMaxYCurrentXCurrentY(2000, 3000, 0, 100);
  EXPECT_EQ(scroller().contentInset(), extent);
  window->touchEnded(1);
}

}  // namespace
}  // namespace tandor

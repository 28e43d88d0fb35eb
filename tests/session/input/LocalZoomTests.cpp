// Local zoom and scrolling: the pan the device absorbs, "sb" coalescing with its ping, the
// kinetic tail and its hand-over as "ks", and the pinch bands with "zm", on the manual clock.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "session/input/InputDefaultsKeys.h"
#include "session/input/LocalZoom.h"
#include "session/input/PanDecision.h"
#include "session/wire/SessionDefaultsKeys.h"
#include "tests/session/input/RecordingInputHost.h"
#include "tests/support/TempHome.h"

using namespace tandor;
using State = platform::GestureRecognizerState;
using Commands = std::vector<std::string>;

namespace {

// Members are built in declaration order and destroyed in reverse, so the host and the view exist
// before the zoom that is handed them and outlive it. Nothing happens until a test advances the
// manual clock, which is why each test can check both that a command is still held back and that
// it then goes out.
struct LocalZoomFixture : ::testing::Test {
  testsupport::TempHome home;
  platform::ManualClock clock;
  testsupport::RecordingInputHost host;
  platform::View sessionView{platform::Rect(0, 0, 320, 480)};
  LocalZoom zoom{host, sessionView};

  // The host hands this view out through getGLView, and its pointer is null until set here. It has
  // the session view's size, so at zoom 1 the picture has no hidden part to pan to.
  LocalZoomFixture() { host.streamView = std::make_shared<platform::View>(platform::Rect(0, 0, 320, 480)); }

  // The numbers of a "ks" command.
  static std::vector<double> kineticValues(const std::string& command) {
    double a = 0, b = 0, c = 0, d = 0;
    // The check does not stop the test: after a malformed command the numbers that were not read
    // stay 0, and the command text is printed with the failure.
    EXPECT_EQ(std::sscanf(command.c_str(), "ks%lf,%lf,%lf,%lf", &a, &b, &c, &d), 4) << command;
    return {a, b, c, d};
  }
};

// Both ends of the local band belong to it: 1.0 and 2.0 are local, 0.99 and 2.01 are not. Once a
// band is chosen it limits the pinched zoom: remote-out holds it at 1 at most, local at 2 at most,
// and the third band at 2 at least. Before that, the zoom is only kept between 0.5 and 5.
TEST(LocalZoomRulesTest, PinchBandsAndFlickVelocity) {
  EXPECT_EQ(LocalZoom::bandFor(0.99), kZoomRemoteOut);
  EXPECT_EQ(LocalZoom::bandFor(1.0), kZoomLocal);
  EXPECT_EQ(LocalZoom::bandFor(2.0), kZoomLocal);
  EXPECT_EQ(LocalZoom::bandFor(2.01), kZoomLocalAndRemoteIn);
  EXPECT_EQ(LocalZoom::limitToBand(7, kZoomUndecided), 5);
  EXPECT_EQ(LocalZoom::limitToBand(0.2, kZoomUndecided), 0.5);
  EXPECT_EQ(LocalZoom::limitToBand(1.5, kZoomRemoteOut), 1);
  EXPECT_EQ(LocalZoom::limitToBand(3, kZoomLocal), 2);
  EXPECT_EQ(LocalZoom::limitToBand(1.5, kZoomLocalAndRemoteIn), 2);

  struct Case {
    platform::Point velocity;
    int lock;
    platform::Point expected;
  };
  // Each axis is treated alone: a speed under 30 becomes 0, one above 500 is cut to 500, and the
  // sign is kept. So 29.9 is dropped while 30 stays, and 2000 gives 500. A lock then clears the
  // other axis however fast it is, as with -2000 under the vertical lock.
  const Case cases[] = {
      {{20, -20}, kPanLockNone, {0, 0}},          {{2000, -31}, kPanLockNone, {500, -31}},
      {{-2000, 300}, kPanLockVertical, {0, 300}}, {{-200, 300}, kPanLockHorizontal, {-200, 0}},
      {{29.9, 30}, kPanLockNone, {0, 30}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LocalZoom::flickVelocity(c.velocity, c.lock), c.expected);
  }
}

// The three steps add up to 12 points, which the host's scale of 2 turns into 24 server pixels. At
// zoom 1 without a keyboard the device can absorb none of it, so the stream view's transform stays
// the identity.
TEST_F(LocalZoomFixture, AtZoomOneEveryStepIsCoalescedIntoOneScroll) {
  zoom.scrollBy(0, 3);
  zoom.scrollBy(0, 4);
  zoom.scrollBy(0, 5);
  EXPECT_TRUE(host.commands.empty());
  clock.advanceSeconds(0.1);
  EXPECT_EQ(host.commands, Commands{"sb0,24"});
  EXPECT_EQ(host.streamView->transform(), platform::AffineTransform::identity());
}

TEST_F(LocalZoomFixture, DeferralFollowsTheFrameRateAndEveryTenthScrollPings) {
  host.fps = 25;  // half a frame period: 0.02 s
  for (int i = 0; i < 10; ++i) {
    // Each pass is one scroll of its own: 0.019 s is just short of the 0.02 s deferral and 0.021 s
    // just past it. A second scrollBy inside that time would be merged into the same command.
    zoom.scrollBy(-1.5, 0);
    clock.advanceSeconds(0.019);
    // Only the commands of the earlier passes are there, i of them; the current one is still
    // waiting.
    EXPECT_EQ(host.commands.size(), static_cast<std::size_t>(i));
    clock.advanceSeconds(0.002);
  }
  EXPECT_EQ(host.commands.back(), "sb-3,0");
  EXPECT_EQ(host.pings, 1);
  // The counter is not set back by the ping it has just caused.
  EXPECT_EQ(zoom.pingCounter(), 10);
}

// At zoom 1.5 the 320 point wide picture measures 480, so it overhangs by 160, or 80 on each side.
// That 80 is the limit of the local pan, and only what goes beyond it is scaled and sent.
TEST_F(LocalZoomFixture, MagnifiedPictureAbsorbsThePanUpToItsEdge) {
  zoom.handleZoomGesture(State::Began, 1.5);
  zoom.handleZoomGesture(State::Ended, 1.5);
  ASSERT_EQ(zoom.nativeZoom(), 1.5);
  zoom.scrollBy(50, 0);
  clock.advanceSeconds(0.2);
  EXPECT_TRUE(host.commands.empty());
  zoom.scrollBy(40, 0);  // 30 more reach the edge at 80; 10 points go to the server
  clock.advanceSeconds(0.2);
  EXPECT_EQ(host.commands, Commands{"sb20,0"});
  EXPECT_EQ(zoom.nativeScrollX(), 80);
  EXPECT_EQ(host.streamView->transform(), LocalZoom::streamTransform(1.5, 80, 0));
}

// At zoom 1 the keyboard's height of 100 is the only room for a local pan. Of the 130 points, 100
// move the picture and the other 30 go out as 60 server pixels.
TEST_F(LocalZoomFixture, KeyboardLetsThePictureMoveUpByItsHeight) {
  host.keyboardArea = platform::Rect(0, 380, 320, 100);
  zoom.scrollBy(0, 130);
  clock.advanceSeconds(0.2);
  EXPECT_EQ(zoom.nativeScrollY(), 100);
  EXPECT_EQ(host.commands, Commands{"sb0,60"});
}

TEST_F(LocalZoomFixture, FlickIsHandedToTheServerOnceTheLocalPanIsAtItsLimit) {
  zoom.startKinetic({0, 2000}, kPanLockNone);
  EXPECT_EQ(zoom.scrollVelocity(), (platform::Point{0, 500}));
  ASSERT_TRUE(zoom.kineticRunning());
  // One 60 Hz tick is enough: there is no local room at zoom 1, so the first step finds the pan at
  // its limit and the server takes over the tail.
  clock.advanceSeconds(1.0 / 60);
  EXPECT_FALSE(zoom.kineticRunning());
  ASSERT_EQ(host.commands.size(), 1u);
  auto values = kineticValues(host.commands[0]);
  EXPECT_EQ(values[0], 0);
  // The handed-over speed has already been slowed once and is in server pixels with the sign
  // turned: 500 / 1.03 is about 485.4, times 2 gives -970.9. The last two numbers are the tick
  // rate and the slowing factor per tick.
  EXPECT_NEAR(values[1], -(500 / 1.03) * 2, 1e-3);
  EXPECT_EQ(values[2], 60);
  EXPECT_EQ(values[3], 1.03);
  // The remote part of that step waits for the next scroll: -16.7 and 2 more server pixels.
  clock.advanceSeconds(0.2);
  EXPECT_EQ(host.commands.size(), 1u);
  zoom.scrollBy(0, 1);
  clock.advanceSeconds(0.1);
  ASSERT_EQ(host.commands.size(), 2u);
  // The sum, about -14.67, is cut toward zero; rounding to the nearest would give -15.
  EXPECT_EQ(host.commands[1], "sb0,-14");
}

TEST_F(LocalZoomFixture, OlderEngineScrollsTheTailItselfUntilItSlowsBelowAPoint) {
  // With this value set, the flick must never produce a "ks"; the device runs the tail to its end
  // as ordinary "sb" scrolls.
  platform::UserDefaults::standard().setInteger(QuilmFlashEngineV2, 2);
  zoom.startKinetic({-120, 0}, kPanLockNone);
  int ticks = 0;
  // The bound of 1000 turns a tail that never ends into a failed tick count instead of a test that
  // hangs. At the 24th tick the step is still 120 / 1.03^23 / 60, about 1.01 points, so the tail
  // runs on for one more.
  while (zoom.kineticRunning() && ticks < 1000) {
    clock.advanceSeconds(1.0 / 60);
    ++ticks;
  }
  // The step falls under a point at the 25th tick (120 / 1.03^24 < 60), which is the last.
  EXPECT_EQ(ticks, 25);
  // The last steps may still be held back for coalescing, so they are given time to go out before
  // the commands are checked.
  clock.advanceSeconds(0.2);
  EXPECT_FALSE(host.commands.empty());
  for (const auto& command : host.commands) EXPECT_TRUE(command.starts_with("sb")) << command;
}

TEST_F(LocalZoomFixture, FlickWithKineticSwitchedOffOrTooSlowDoesNotScroll) {
  // 20 is under the threshold of 30 and leaves no speed on either axis. The 400 below would be
  // fast enough, so there it is the default alone that prevents the tail.
  zoom.startKinetic({20, 0}, kPanLockNone);
  EXPECT_FALSE(zoom.kineticRunning());
  platform::UserDefaults::standard().setInteger(QuilmKinetic, 1);
  zoom.startKinetic({0, 400}, kPanLockNone);
  EXPECT_FALSE(zoom.kineticRunning());
}

TEST_F(LocalZoomFixture, PinchOutStaysLocalUpToTwiceThenANewPinchZoomsRemotely) {
  // The first scale of a pinch picks the band, and that band holds until the fingers lift. That is
  // why 3.0 later in the same pinch stops at 2.0 and sends nothing, although a pinch starting
  // there would reach the server.
  zoom.handleZoomGesture(State::Began, 1.2);
  zoom.handleZoomGesture(State::Changed, 1.8);
  EXPECT_EQ(zoom.zoomMode(), kZoomLocal);
  zoom.handleZoomGesture(State::Changed, 3.0);
  zoom.handleZoomGesture(State::Ended, 3.0);
  EXPECT_TRUE(host.commands.empty());
  EXPECT_EQ(zoom.nativeZoom(), 2.0);
  EXPECT_EQ(zoom.currentZoom(), 2.0);

  zoom.handleZoomGesture(State::Began, 1.02);  // 2.04: band 3, remote 1.02 is under 5 %
  EXPECT_EQ(zoom.zoomMode(), kZoomLocalAndRemoteIn);
  EXPECT_TRUE(host.commands.empty());
  // The gesture's scale counts from its start and multiplies the zoom reached before it: 2.0 * 1.5
  // = 3.0. The device keeps its 2.0 and the server is asked for the rest, 3.0 / 2.0.
  zoom.handleZoomGesture(State::Changed, 1.5);  // pinched 3.0: remote 1.5
  EXPECT_EQ(host.commands, Commands{"zm1.500000"});
  EXPECT_EQ(zoom.nativeZoom(), 2.0);
  EXPECT_EQ(host.streamView->transform(), LocalZoom::streamTransform(2.0, 0, 0));
}

// The scale falls by one percent per event, but a new "zm" goes out only once it is clearly below
// the last one sent. After 0.94, for example, the next value has to be under 0.893. The picture on
// the device stays at 1.0 throughout.
TEST_F(LocalZoomFixture, PinchInAsksTheServerToZoomOutInStepsAboveFivePercent) {
  zoom.handleZoomGesture(State::Began, 0.99);
  for (int percent = 98; percent >= 70; --percent) zoom.handleZoomGesture(State::Changed, percent / 100.0);
  EXPECT_EQ(zoom.nativeZoom(), 1.0);
  ASSERT_GE(host.commands.size(), 5u);
  double previous = 1.0;
  for (const auto& command : host.commands) {
    double value = std::stod(command.substr(2));
    EXPECT_LT(value, previous * 0.95 + 1e-6) << command;  // sent with six decimals
    previous = value;
  }
  EXPECT_GE(previous, 0.7 - 1e-6);
  // The end of the pinch may stay unsent when it lies within 5 % of the last command, so any last
  // value from 0.70 to 0.735 is accepted.
  EXPECT_LE(previous, 0.7 * 1.05 + 1e-6);
}

}  // namespace

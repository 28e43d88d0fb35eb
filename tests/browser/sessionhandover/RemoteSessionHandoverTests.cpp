// The session hand-over alone, over a recording host and session views that record what they are
// asked to send instead of reaching a server: starting a session in the active tab, parking it
// and taking it back or letting it run out, the server's windows as tabs, and the session's end.
#include "browser/session/RemoteSessionHandover.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "browser/layout/ModeSlots.h"
#include "browser/tabs/UIWebViewBrowser.h"
#include "common/SharedDefaultsKeys.h"
#include "common/SharedNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "session/UIRemoteViewBrowser.h"
#include "tests/browser/sessionhandover/RecordingSession.h"
#include "tests/support/TempHome.h"

namespace {

using tandor::BrowserObject;
using tandor::RemoteSessionHandover;

using browsertests::Log;
using browsertests::RecordingScreen;
using browsertests::RecordingSessionView;

// Fixture that drives the hand-over by direct calls and reads back two logs: `sent`, written by
// the session views, and `screen.ran`, written by the screen. The tests compare these logs whole
// and in order, so a test clears them after its setup steps. No server is involved, so the tests
// make the server's reports themselves by calling the delegate methods.
class SessionHandoverTest : public ::testing::Test {
 protected:
  // By the time this body runs the member initialisers have already built the hand-over, so the
  // tab is opened with it in place. Shown alerts are shared by the whole program; without the
  // clearing, the tests that count alerts would also count those of earlier tests.
  SessionHandoverTest() {
    platform::AlertView::clearShownAlerts();
    openOneTab();
  }

  // One tab, active and shown, on a local page.
  void openOneTab() {
    tab = BrowserObject::initWithUrlAndTitle("http://plugin.test/movie", "Movie");
    screen.initBrowserObjectWithWebViewAndAlwaysReload(*tab, true);
    tab->setIsActiveView(true);
    // Replaces the whole tab list, so a test that loops over cases is back to one tab even if the
    // case before opened a second.
    tabs.setTabs({tab});
    tabs.activate(tab);
    // Making the page above logs a "local page" entry; dropping it lets tests compare `ran` with
    // just what the hand-over caused.
    screen.ran.clear();
  }

  // The hand-over goes first, while the tabs, screen and log it works on still exist. The poll
  // then runs what is queued on the main loop before those members are destroyed too.
  ~SessionHandoverTest() override {
    handover.reset();
    platform::RunLoop::main().poll();
  }

  // The hand-over gets its session views from this lambda. `viewsMade` tells a reused view from a
  // new one, and `made` is weak so that the fixture does not prolong the view's life. The lambda
  // captures `this`, so the hand-over must not outlive the fixture.
  std::shared_ptr<RemoteSessionHandover> makeHandover() {
    return std::make_shared<RemoteSessionHandover>(tabs, screen, [this](platform::Rect frame) {
      ++viewsMade;
      auto view = std::make_shared<RecordingSessionView>(frame, sent);
      made = view;
      return view;
    });
  }

  // Call this only after a session has been started: before that `made` is empty and there is
  // nothing to dereference. The reference does not keep the view alive.
  RecordingSessionView& sessionView() { return *made.lock(); }

  // The texts of the overlay labels that the screen shows now.
  std::vector<std::string> overlayTexts() const {
    std::vector<std::string> texts;
    // Looks at the screen's direct subviews only; pages and the session view are not labels and
    // are passed over.
    for (const auto& view : screen.screen->subviews()) {
      if (auto label = std::dynamic_pointer_cast<platform::Label>(view)) texts.push_back(label->text());
    }
    return texts;
  }

  // Starts the session in the active tab and lets its server draw.
  void startAndDraw() {
    handover->startFlashSession();
    // The recording view never connects, so this call stands in for the server's first drawing.
    handover->sessionStarted(static_cast<tandor::RemoteConnection&>(sessionView()));
  }

  testsupport::TempHome home;
  platform::ManualClock clock;
  tandor::TabsModel tabs;
  // Holds a reference to `tabs`, which therefore has to be declared before it.
  RecordingScreen screen{tabs};
  std::shared_ptr<BrowserObject> tab;
  Log sent;
  int viewsMade = 0;
  std::weak_ptr<RecordingSessionView> made;
  // Declared last because its initialiser calls makeHandover(), which uses the tabs, screen, log
  // and counters above.
  std::shared_ptr<RemoteSessionHandover> handover = makeHandover();
};

TEST_F(SessionHandoverTest, StartingPutsTheSessionViewInTheActiveTabAndKeepsThePageUntilTheServerDraws) {
  // Taken before the start, which puts the session view in the tab's place for its browser.
  auto page = tab->browser();
  handover->startFlashSession();

  ASSERT_EQ(viewsMade, 1);
  auto& view = sessionView();
  EXPECT_EQ(tab->browser(), handover->theView());
  EXPECT_EQ(tab->target(), std::optional<std::string>(tandor::kFlashSessionTarget));
  EXPECT_EQ(view.browserObject(), tab);
  EXPECT_EQ(view.delegate_, handover.get());
  EXPECT_EQ(sent, Log{"connect"});
  EXPECT_EQ(screen.ran, Log{"touch mode"});
  EXPECT_TRUE(platform::Application::shared().isIdleTimerDisabled());
  EXPECT_EQ(view.oldWebView(), page) << "the page stays under the overlay until the server draws";
  EXPECT_EQ(overlayTexts(),
            std::vector<std::string>{"Connecting to streaming session\nfor browsing Flash websites..."});

  handover->sessionStarted(static_cast<tandor::RemoteConnection&>(view));
  EXPECT_EQ(view.oldWebView(), nullptr);
  EXPECT_EQ(page->superview(), nullptr);
  ASSERT_EQ(overlayTexts().size(), 1u);
  EXPECT_TRUE(overlayTexts()[0].starts_with("Streaming session connected.")) << overlayTexts()[0];
  // The manual clock moves the five seconds at once, so the banner's fading needs no real waiting.
  clock.advance(platform::seconds(5.0));
  EXPECT_TRUE(overlayTexts().empty()) << "the banner fades";
  EXPECT_EQ(view.superview(), screen.screen.get());
}

TEST_F(SessionHandoverTest, ARepeatedDrawingStartCountsOneSessionAndKeepsItsStartTime) {
  auto& defaults = platform::UserDefaults::standard();
  startAndDraw();
  const double started = sessionView().cloudStartTime();
  EXPECT_GT(started, 0);
  // Moves the time on so that a second report that overwrote the start time would give a different
  // value.
  clock.advance(platform::seconds(60.0));
  handover->sessionStarted(static_cast<tandor::RemoteConnection&>(sessionView()));
  EXPECT_EQ(sessionView().cloudStartTime(), started);
  EXPECT_EQ(defaults.integerForKey(tandor::kSessionCountKey), 1);
}

TEST_F(SessionHandoverTest, AParkedSessionIsTakenBackWithinItsTimeAndEndsAfterIt) {
  startAndDraw();
  sent.clear();
  handover->stopFlashSession();

  auto& view = sessionView();
  // The order counts: the view is told to go to the background first and is then sent to a blank
  // page.
  EXPECT_EQ(sent, (Log{"background", "goto about:blank"}));
  EXPECT_EQ(screen.ran, (Log{"touch mode", "local page http://plugin.test/movie"}));
  EXPECT_FALSE(tab->isFlashMode()) << "the tab shows its page again";
  EXPECT_TRUE(view.isHidden());
  EXPECT_EQ(view.superview(), nullptr);
  EXPECT_TRUE(handover->flashTimer().isActive());
  EXPECT_EQ(handover->lastFlashSessionURL(), std::optional<std::string>("http://plugin.test/movie"));

  // Taken back before its time: the same view, told to come to the front.
  clock.advance(platform::seconds(tandor::kParkedSessionSeconds - 1));
  // One second short of the limit, so the parking timer has not fired and the same view can still
  // be taken back.
  sent.clear();
  handover->startFlashSession();
  EXPECT_EQ(viewsMade, 1);
  EXPECT_EQ(tab->browser(), handover->theView());
  EXPECT_FALSE(handover->flashTimer().isActive());
  EXPECT_EQ(sent, (Log{"goto about:blank", "foreground", "cookies", "activate 0"}));

  // Parked again and left: it ends once its time is over.
  handover->stopFlashSession();
  sent.clear();
  // Taking the session back stopped the first timer, so the second parking has the full time
  // again, not the one second that was left.
  clock.advance(platform::seconds(tandor::kParkedSessionSeconds));
  EXPECT_EQ(handover->theView(), nullptr);
  EXPECT_EQ(sent, (Log{"disconnect", "stop"}));
  EXPECT_EQ(view.delegate_, nullptr);
  EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
  EXPECT_TRUE(platform::AlertView::shownAlerts().empty()) << "a session that drew ends without an alert";
}

TEST_F(SessionHandoverTest, ASessionThatEndsBeforeItDrewGivesTheTabItsPageAndTellsTheUser) {
  handover->startFlashSession();
  auto& view = sessionView();
  sent.clear();
  handover->connectionHasTerminatedWithReason(view, "refused");

  EXPECT_EQ(handover->theView(), nullptr);
  EXPECT_FALSE(tab->isFlashMode());
  ASSERT_NE(tab->browser(), nullptr);
  EXPECT_EQ(sent, (Log{"disconnect", "stop"}));
  EXPECT_EQ(view.delegate_, nullptr);
  // Unlike a session that drew, one that ends before its first drawing raises an alert.
  ASSERT_EQ(platform::AlertView::shownAlerts().size(), 1u);
  EXPECT_EQ(platform::AlertView::shownAlerts()[0]->tag(), tandor::kSessionErrorAlertTag);
  EXPECT_EQ(handover->lastFlashSessionURL(), std::optional<std::string>("http://plugin.test/movie"))
      << "the plug-in detection leaves the failed address alone";
}

// The overlay that covers a session's connecting or reconnecting goes with the session: nothing
// of it stays over the page the tab shows next.
TEST_F(SessionHandoverTest, ASessionThatEndsUnderItsOverlayTakesTheOverlayWithIt) {
  struct Case {
    const char* name;
    bool drewFirst;  // the server drew, then went quiet and the session reconnects
    const char* overlayText;
  };
  const Case cases[] = {
      {"connecting", false, "Connecting to streaming session\nfor browsing Flash websites..."},
      {"reconnecting", true, "Reconnecting to streaming session..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openOneTab();
    // The new hand-over is built before the assignment releases the old one, and from here on
    // `made` follows the new one's views.
    handover = makeHandover();
    if (c.drewFirst) {
      startAndDraw();
      clock.advanceSeconds(10);  // the connected banner has faded
      platform::RunLoop::main().poll();
      handover->sessionResuming(static_cast<tandor::RemoteConnection&>(sessionView()));
    } else {
      handover->startFlashSession();
    }
    ASSERT_EQ(overlayTexts(), std::vector<std::string>{c.overlayText});
    handover->connectionHasTerminatedWithReason(sessionView(), "Connection to server lost");
    EXPECT_TRUE(overlayTexts().empty());
    // overlayTexts() sees labels only; this loop also catches an overlay part of another kind left
    // on the screen.
    for (const auto& view : screen.screen->subviews()) {
      EXPECT_NE(dynamic_cast<tandor::UIWebViewBrowser*>(view.get()), nullptr) << "only the tab's page is left";
    }
    // Gives the next case an empty screen, since openOneTab() adds its page to whatever view is
    // held here.
    screen.screen = std::make_shared<platform::View>(platform::Rect{0, 0, 320, 480});
  }
}

TEST_F(SessionHandoverTest, AnEndReportedForAnotherViewLeavesTheSessionRunning) {
  startAndDraw();
  // The stranger writes to the same log, so the empty log below shows that neither view was told
  // to disconnect.
  auto stranger = std::make_shared<RecordingSessionView>(platform::Rect{}, sent);
  sent.clear();
  handover->connectionHasTerminatedWithReason(*stranger, "gone");
  EXPECT_NE(handover->theView(), nullptr);
  EXPECT_TRUE(sent.empty());
}

TEST_F(SessionHandoverTest, GoingAwayStopsTheSessionFromReportingToIt) {
  startAndDraw();
  // This shared pointer keeps the view alive after the hand-over is gone, so its delegate can
  // still be read.
  auto view = made.lock();
  sent.clear();
  handover.reset();
  EXPECT_EQ(view->delegate_, nullptr);
  // Going away sends a disconnect without the "stop" that follows it when a session ends.
  EXPECT_EQ(sent, Log{"disconnect"});
}

// --- The server's windows as tabs ----------------------------------------------------------

platform::Dictionary locationReport(std::vector<std::string> fields) {
  platform::Array array;
  for (auto& field : fields) array.push_back(platform::Value(field));
  return {{tandor::kBrowserLocationKey, platform::Value(std::move(array))}};
}

TEST_F(SessionHandoverTest, AWindowTheServerOpensFollowsThePopupSettingAndTheViewMode) {
  struct Case {
    const char* name;
    int blocker;
    int mode;
    std::string id;
    Log sent;
    std::size_t tabs;
    std::size_t messages;
  };
  // With the blocker at 1 in the Tabs mode, window 3 makes one tab into two and is activated; with
  // it at 0, the server is told to close window 3 and one tab remains. Id 0 is the session's own
  // window, so nothing is sent or shown.
  const Case cases[] = {
      {"opened in a new tab", 1, tandor::kViewModeTabs, "3", {"foreground", "activate 3"}, 2, 1},
      {"blocked", 0, tandor::kViewModeTabs, "3", {"close 3"}, 1, 1},
      {"shown in the current tab outside the Tabs mode", 1, tandor::kViewModeSplit, "3", {"activate 3"}, 1, 1},
      {"the session's own window", 1, tandor::kViewModeTabs, "0", {}, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openOneTab();
    handover = makeHandover();
    screen.messages.clear();
    startAndDraw();
    // Drops the "connect" of the start, leaving what the new window alone causes.
    sent.clear();
    screen.blocker = c.blocker;
    screen.mode = c.mode;
    handover->addNewTargetPage(locationReport({"http://popup.test/", "Popup", c.id}));
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(tabs.size(), c.tabs);
    EXPECT_EQ(screen.messages.size(), c.messages);
    handover.reset();
  }
}

TEST_F(SessionHandoverTest, TheViewMovesToTheRemoteTabThatGetsTheFocusAndPageReportsReachTheirTab) {
  startAndDraw();
  sent.clear();
  handover->addNewTargetPage(locationReport({"http://popup.test/", "Popup", "3"}));

  auto popup = tabs.active();
  ASSERT_NE(popup, tab);
  // The target is "flashtarget" followed by the window id, which ties the tab to the server's
  // window 3.
  EXPECT_EQ(popup->target(), std::optional<std::string>("flashtarget3"));
  EXPECT_EQ(popup->browser(), handover->theView());
  EXPECT_FALSE(tab->isFlashMode()) << "the tab it left shows a local page";
  EXPECT_EQ(sessionView().browserObject(), popup);
  EXPECT_EQ(sent, (Log{"foreground", "activate 3"}));

  handover->updateTargetPage(locationReport({"http://popup.test/next", "Next", "3"}));
  EXPECT_EQ(popup->weburl(), "http://popup.test/next");
  EXPECT_EQ(popup->webtitle(), "Next");
  // The report carried id 3, so it changed the popup's tab and left this one's address alone.
  EXPECT_EQ(tab->weburl(), "http://plugin.test/movie");

  // Back to the session's own tab: the view follows, and the server shows its first window.
  sent.clear();
  // The active tab has to be changed before switchFlashSessionTab(), which takes no tab and moves
  // the view to the one that is active.
  popup->setIsActiveView(false);
  tab->setIsActiveView(true);
  tabs.activate(tab);
  handover->switchFlashSessionTab();
  EXPECT_EQ(tab->browser(), handover->theView());
  EXPECT_FALSE(popup->isFlashMode());
  EXPECT_EQ(sent, (Log{"foreground", "activate 0"}));
}

TEST_F(SessionHandoverTest, DeletingTheLastRemoteTabParksTheSession) {
  startAndDraw();
  sent.clear();
  // The same timer and the same two messages as with stopFlashSession() show that the session is
  // parked here, not ended.
  handover->leaveSessionOfDeletedTab(tab);
  EXPECT_TRUE(handover->flashTimer().isActive());
  EXPECT_EQ(sent, (Log{"background", "goto about:blank"}));
  EXPECT_FALSE(tab->isFlashMode());
}

}  // namespace

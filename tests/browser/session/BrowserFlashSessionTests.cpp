// A tab switched to a remote session and back, on the real web engine against the loopback
// rendering server: the hand-over of a page with plug-in content, the overlay and the connected
// banner, parking and reusing the session view, its end after 30 s, the server's tabs given
// up, a session that never draws, the version gate, the engine choice, the rating event and the
// social-network game button.
#include "browser/model/VersionGate.h"
#include "platform/services/SocialSession.h"
#include "session/framebuffer/UIFlashViewBrowser.h"
#include "session/wire/SessionDefaultsKeys.h"
#include "shell/Nelvora.h"
#include "tests/browser/session/FlashSessionFixture.h"
#include "tests/peers/SocialNetworkPeer.h"

using namespace tandor;
using namespace sessiontests;

namespace {

// Returns before the page has loaded, so callers run the loop until the page or the session it
// leads to has appeared.
void load(BrowserObject& tab, const std::string& address) {
  tab.updateLocationWithUrlAndTitle(address, std::string(kLoadingTitle));
  tab.content()->loadRequest(address);
}

}  // namespace

TEST_F(FlashSessionTest, APageWithAnEmbedBecomesASessionInItsTabAndTheFirstDrawingDropsTheKeptPage) {
  platform::ManualClock clock;
  serve("127.0.23.1");
  auto& tab = openOnHome();
  // With 0 stored here, loading the page with the embed is enough to start the session; this test
  // never calls startFlashSession().
  browser->browserSettingsController()->setFLASH_AUTO_DETECT(0);
  // Holding the page here lets the test look at it after the tab and the session view have let go
  // of it.
  auto web = tab.browser();
  load(tab, pluginSite().url("/embed"));
  ASSERT_TRUE(runUntil([&] { return browser->theView() != nullptr; }));

  EXPECT_EQ(tab.target(), std::optional<std::string>(kFlashSessionTarget));
  EXPECT_EQ(tab.browser(), browser->theView());
  EXPECT_EQ(sessionView()->oldWebView(), web) << "the page stays under the overlay until the server draws";
  EXPECT_NE(web->superview(), nullptr);
  EXPECT_TRUE(screenShows("Connecting to streaming session\nfor browsing Flash websites..."));
  EXPECT_TRUE(platform::Application::shared().isIdleTimerDisabled());
  // The server must have accepted the connection and read its header before the test has it draw.
  ASSERT_TRUE(runUntil([&] { return !renderer->sessions().empty() && renderer->sessions()[0].header; }));

  drawStart();
  EXPECT_EQ(sessionView()->oldWebView(), nullptr);
  EXPECT_EQ(web->superview(), nullptr);
  EXPECT_EQ(defaults().integerForKey("sc"), 1);
  EXPECT_TRUE(screenShows("Streaming session connected.\r\nBandwidth Setting:1\r\nIncrease bandwidth"));
  EXPECT_EQ(browser->theView()->superview(), browser->view().get());

  // A later drawing start keeps the measured start and the count, and shows the banner again
  // once the first one has faded.
  double started = sessionView()->cloudStartTime();
  // Six seconds outlast the first banner, so the one expected below can only come from the second
  // drawing start.
  clock.advanceSeconds(6);
  EXPECT_FALSE(screenShows("Streaming session connected."));
  drawStart();
  EXPECT_EQ(defaults().integerForKey("sc"), 1);
  EXPECT_DOUBLE_EQ(sessionView()->cloudStartTime(), started);
  EXPECT_TRUE(screenShows("Streaming session connected."));
}

// Parking takes the session off the screen but keeps its view and connection for 30 s. The manual
// clock checks both sides of that limit: at 29 s a start finds the same view again, and after a
// second parking the full 30 s end it.
TEST_F(FlashSessionTest, ParkedWithinThirtySecondsTheViewIsReusedAndAfterThemItEnds) {
  platform::ManualClock clock;
  serve("127.0.23.2");
  defaults().setInteger("QuilmDirectAccess", 0);
  auto& tab = openOnHome();
  auto& session = startSession();
  drawStart();
  auto* first = &session;

  browser->stopFlashSession();
  EXPECT_EQ(controllers().onViews()->sessionHandover->lastFlashSessionURL(), std::optional<std::string>(home()));
  EXPECT_NE(tab.browser(), browser->theView());
  EXPECT_NE(dynamic_cast<platform::WebView*>(tab.browser().get()), nullptr);
  // The parked view is still the screen's theView(), only hidden and without a superview, while
  // the tab already shows a web view. A non-null theView() therefore doesn't mean that a session
  // is on the screen.
  EXPECT_TRUE(browser->theView()->isHidden());
  EXPECT_EQ(browser->theView()->superview(), nullptr);
  EXPECT_TRUE(controllers().onViews()->sessionHandover->flashTimer().isActive());
  // Parking renames the target, so the tab no longer carries that of a running session; the
  // restart below puts kFlashSessionTarget back.
  EXPECT_EQ(tab.target(), std::optional<std::string>("oldt0"));
  EXPECT_TRUE(screenShows("Exiting streaming session.\nNative browsing reverted."));
  ASSERT_TRUE(waitForCommand("rc"));
  ASSERT_TRUE(waitForCommand("goabout:blank"));

  clock.advanceSeconds(29);
  ASSERT_NE(browser->theView(), nullptr);
  // Commands are counted over the whole connection, which the restart keeps. Without this earlier
  // count, a "pk" from the first start would satisfy the wait below.
  int pagesReady = countAtServer("pk");
  browser->startFlashSession();
  EXPECT_EQ(sessionView(), first);
  EXPECT_FALSE(controllers().onViews()->sessionHandover->flashTimer().isActive());
  EXPECT_EQ(tab.browser(), browser->theView());
  EXPECT_EQ(tab.target(), std::optional<std::string>(kFlashSessionTarget));
  ASSERT_TRUE(waitForCommand("at0"));
  ASSERT_TRUE(waitForCommand("pk", pagesReady + 1)) << "the cookies are sent again";
  EXPECT_EQ(renderer->sessions().size(), 1u) << "no second connection";
  // This brings the clock to 31 s after the first parking, past the deadline that the restart had
  // to cancel.
  clock.advanceSeconds(2.0);
  EXPECT_TRUE(screenShows("Streaming session connected. Local Access is ON."));

  browser->stopFlashSession();
  clock.advanceSeconds(30);
  EXPECT_EQ(browser->theView(), nullptr);
  EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());
  // The server learns of the closing through the connection, so this needs the run loop, while the
  // view is gone as soon as the clock has advanced.
  EXPECT_TRUE(runUntil([&] { return renderer->sessions()[0].closedByPeer; }));
  EXPECT_TRUE(alertsTitled("Error connecting to server").empty()) << "the session had drawn";
}

TEST_F(FlashSessionTest, ParkingGivesUpTheServersTabsAndClosesThemButNotTheSessionsOwn) {
  platform::ManualClock clock;
  serve("127.0.23.3");
  auto& tab = openOnHome();
  // With 1 stored, a window of the server opens a tab; with 0 it would be closed and there would
  // be no remote tabs to give up.
  browser->browserSettingsController()->setPopupBlocker(1);
  startSession();
  drawStart();
  for (const char* id : {"3", "7"}) {
    // The last field of the report is the window's id, and the tab opened for it gets the target
    // "flashtarget" plus that id, so id 7 gives "flashtarget7".
    renderer->play(peers::ServerScript().command(std::string("go") + page(std::string("win") + id) + ";Win;" + id));
    ASSERT_TRUE(runUntil([&] {
      return std::any_of(browser->webViews().begin(), browser->webViews().end(),
                         [&](const auto& t) { return t->target() == std::string("flashtarget") + id; });
    })) << id;
  }
  // The session follows the newest remote tab; picking the session's own tab in the strip
  // brings it back there.
  ASSERT_EQ(browser->webViews().front().get(), &tab);
  EXPECT_NE(tab.browser(), browser->theView());
  // The selection has to be set first: the redraw is told only that a tab was picked, not which
  // one.
  browser->tabFolder()->setTabSelected(0);
  browser->redrawCurrentView(kWebpagesTabSelectedNotification);
  ASSERT_EQ(tab.browser(), browser->theView());
  ASSERT_TRUE(waitForCommand("at0"));
  EXPECT_EQ(browser->webViews()[1]->browser(), nullptr) << "a remote tab that lost the view keeps no page view";

  browser->stopFlashSession();
  std::vector<std::string> targets;
  for (const auto& t : browser->webViews()) targets.push_back(t->target().value_or(""));
  EXPECT_EQ(targets, (std::vector<std::string>{"oldt0", "oldt3", "oldt7"}));
  ASSERT_TRUE(waitForCommand("ct3"));
  ASSERT_TRUE(waitForCommand("ct7"));
  // Looked at only after ct3 and ct7 have arrived, so that a ct0 sent ahead of them would already
  // be counted.
  EXPECT_EQ(countAtServer("ct0"), 0);
  // The remote tabs had no page view or had lost the session's, so parking has to give each of
  // them a web view as well.
  for (const auto& t : browser->webViews()) {
    EXPECT_NE(dynamic_cast<platform::WebView*>(t->browser().get()), nullptr) << t->target().value_or("");
  }
}

TEST_F(FlashSessionTest, AServerThatNeverDrawsGivesTheErrorAlertAndTheSamePageDoesNotStartAgain) {
  serve("127.0.23.4");
  // The server closes the connection as its greeting, so the session ends without a drawing start.
  renderer->setGreeting(peers::ServerScript().close());
  auto& tab = openOnHome();
  browser->browserSettingsController()->setFLASH_AUTO_DETECT(0);
  const std::string address = pluginSite().url("/embed");
  load(tab, address);
  // Both waits are needed: theView() is also null before the session begins, so the second one
  // alone would pass at once.
  ASSERT_TRUE(runUntil([&] { return browser->theView() != nullptr; }));
  ASSERT_TRUE(runUntil([&] { return browser->theView() == nullptr; }));

  auto alerts = alertsTitled("Error connecting to server");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->tag(), kSessionErrorAlertTag);
  EXPECT_EQ(alerts[0]->message().find("Unable to connect to server for remote browsing."), 0u);
  // The address of the failed session is remembered. It is what tells the reload of this page,
  // which must not start a session, from the other page loaded at the end.
  EXPECT_EQ(controllers().onViews()->sessionHandover->lastFlashSessionURL(), std::optional<std::string>(address));
  ASSERT_NE(dynamic_cast<platform::WebView*>(tab.browser().get()), nullptr);
  EXPECT_FALSE(platform::Application::shared().isIdleTimerDisabled());

  // The reloaded page finishes without a new session; another page with plug-in content starts one.
  auto embedRequests = [] {
    int count = 0;
    for (const auto& request : pluginSite().requests()) count += request.target == "/embed";
    return count;
  };
  // The page that comes back after the failure has to finish first, or its own request could be
  // taken for that of the reload.
  ASSERT_TRUE(waitForTitle(tab, "Embed"));
  int before = embedRequests();
  tab.content()->reload();
  // isLoading() can still be 0 just after reload() is called, so a new request at the site has to
  // be seen as well.
  ASSERT_TRUE(runUntil([&] { return embedRequests() > before && tab.isLoading() == 0; }));
  EXPECT_EQ(browser->theView(), nullptr);
  EXPECT_EQ(renderer->sessions().size(), 1u);
  load(tab, pluginSite().url("/swfobject"));
  EXPECT_TRUE(runUntil([&] { return browser->theView() != nullptr; }));
}

TEST(VersionGate, ComparesVersionsByTheirDigitRuns) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  };
  // Runs of digits compare as numbers: 9 is below 10 in "1.9" and "1.10", and "1.02" equals "1.2".
  // A version that ends first is the lower one, as "1.0" is to "1.0.1", and letters decide when
  // the digits are equal.
  const Case cases[] = {{"1.0.0", "1.0.0", 0}, {"1.9", "1.10", -1}, {"2.0", "1.99", 1}, {"1.0", "1.0.1", -1},
                        {"1.02", "1.2", 0},    {"1.0b", "1.0a", 1}, {"10", "9", 1},     {"", "1", -1}};
  for (const auto& c : cases) EXPECT_EQ(compareDigitRuns(c.a, c.b), c.order) << c.a << " vs " << c.b;
  // An update is required only if the second version is known and higher than the first and the
  // flag is "YES"; each of the three lines below breaks one of these conditions.
  EXPECT_TRUE(updateRequired("1.0.0", "1.0.10", "YES"));
  EXPECT_FALSE(updateRequired("1.0.0", "1.0.10", "NO"));
  EXPECT_FALSE(updateRequired("1.0.10", "1.0.9", "YES"));
  EXPECT_FALSE(updateRequired("1.0.0", std::nullopt, "YES"));
}

TEST_F(FlashSessionTest, ARequiredUpdateRefusesTheStart) {
  serve("127.0.23.5");
  // The start reads the version to compare with and the flag from the defaults, and 99.0 is meant
  // to be above the running version.
  defaults().setString("v", "99.0");
  defaults().setString("update", "YES");
  auto& tab = openOnHome();
  auto web = tab.browser();
  browser->startFlashSession();
  auto alerts = alertsTitled("Update Required");
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->message(), "Version upgrade at app store is required.");
  EXPECT_EQ(browser->theView(), nullptr);
  // The refusal comes before the tab is touched: it keeps the same page object and gets no target.
  EXPECT_EQ(tab.browser(), web);
  EXPECT_FALSE(tab.target().has_value());
}

TEST_F(FlashSessionTest, OnlyAStoredZeroSelectsTheFramebufferEngine) {
  serve("127.0.23.6");
  openOnHome();
  for (std::optional<long> stored :
       {std::optional<long>(), std::optional<long>(1), std::optional<long>(2), std::optional<long>(3)}) {
    if (stored) {
      defaults().setInteger(QuilmFlashEngineV2, *stored);
    } else {
      // An absent key is a case of its own and must not be read as a stored 0, which would select
      // the other engine.
      defaults().removeObjectForKey(QuilmFlashEngineV2);
    }
    browser->startFlashSession();
    EXPECT_NE(sessionView(), nullptr) << (stored ? std::to_string(*stored) : "absent");
    // stopFlashSession() would only park the view, and the next turn would get it back instead of
    // one made for the newly stored value.
    browser->stopFlashSessionImmediately();
    ASSERT_EQ(browser->theView(), nullptr);
  }
  defaults().setInteger(QuilmFlashEngineV2, 0);
  browser->startFlashSession();
  EXPECT_NE(dynamic_cast<UIFlashViewBrowser*>(browser->theView().get()), nullptr);
  EXPECT_EQ(browser->activeBrowserObject()->browser(), browser->theView());
  browser->stopFlashSessionImmediately();
  EXPECT_EQ(browser->theView(), nullptr);
}

TEST_F(FlashSessionTest, ASessionOfTenMinutesCountsARatingEventAndOneOfFourDoesNot) {
  serve("127.0.23.7");
  openOnHome();
  for (double minutes : {4.0, 10.0}) {
    auto& session = startSession();
    drawStart();
    // Moves the start back on the wall clock in place of waiting: for 10 minutes it becomes 600 s
    // before now.
    session.setCloudStartTime(platform::Clock::wallSeconds() - minutes * 60);
    auto before = defaults().integerForKey(kNelvoraSignificantEventCount);
    browser->stopFlashSessionImmediately();
    // The report is counted apart from the stop, so the number in the defaults is settled only
    // after this wait.
    Nelvora::sharedInstance().waitUntilReportsCounted();
    EXPECT_EQ(browser->theView(), nullptr);
    // The count carries over from turn to turn, so the difference is compared. The 5 here merely
    // separates the two cases of 4 and 10 minutes; the exact limit is not tested.
    EXPECT_EQ(defaults().integerForKey(kNelvoraSignificantEventCount) - before, minutes > 5 ? 1 : 0) << minutes;
  }
}

// The session view put into the tab is a change of the tab that the toolbar follows by itself:
// the session's buttons show in place of the one that starts a session.
TEST_F(FlashSessionTest, TheToolbarShowsTheSessionsButtonsAndStartingAgainChangesNothing) {
  serve("127.0.23.8");
  openOnHome();
  const auto& chrome = browser->chrome();
  ASSERT_FALSE(chrome.flashButton->isHidden());
  auto& session = startSession();
  EXPECT_TRUE(chrome.flashButton->isHidden());
  EXPECT_FALSE(chrome.webModeButton->isHidden());
  EXPECT_FALSE(chrome.keyboardButton->isHidden());
  struct CountingObserver : tandor::TabsModelObserver {
    void tabsModelTabsChanged() override { ++updates; }
    int updates = 0;
  } counter;
  // Added only now, so that the changes made by the first start are not counted, and removed again
  // before the local counter goes out of scope.
  model().tabs().addObserver(&counter);
  browser->startFlashSession();
  model().tabs().removeObserver(&counter);
  // A start in a tab that already shows the session is a no-op: no change of the tabs, the same
  // view and no second connection.
  EXPECT_EQ(counter.updates, 0);
  EXPECT_EQ(sessionView(), &session);
  EXPECT_EQ(renderer->sessions().size(), 1u);
  EXPECT_TRUE(chrome.flashButton->isHidden());
}

// The view and the target are in place when connectToGameServer() returns, so nothing is waited
// for here.
TEST_F(FlashSessionTest, TheGameButtonStartsASessionInTheActiveTab) {
  serve("127.0.23.9");
  auto& tab = openOnHome();
  browser->connectToGameServer();
  ASSERT_NE(sessionView(), nullptr);
  EXPECT_EQ(tab.browser(), browser->theView());
  EXPECT_EQ(tab.target(), std::optional<std::string>("flashtarget0"));
}

TEST_F(FlashSessionTest, TheGameButtonPublishesThePageWhenItsSessionOpensAndNotWhenItCloses) {
  peers::SocialNetworkPeer social;
  platform::setSocialServiceURL(social.url());
  // With a token stored, the social session opens without any sign-in step in the test.
  ASSERT_TRUE(platform::SocialTokenCache::save("game-token"));
  // Clears a value left by an earlier run, which could otherwise affect whether the page is
  // published.
  defaults().removeObjectForKey("FBGamesPublishYES");
  serve("127.0.23.10");
  openOnHome();
  browser->connectToGameServer();
  ASSERT_TRUE(runUntil([&] { return social.posts().size() == 1; }));
  auto session = platform::SocialSession::activeSession();
  ASSERT_TRUE(session && session->isOpen());

  // Closing the session (as quitting does) is heard by the same handler: nothing more is posted.
  session->close();
  // That nothing is posted can't be waited for directly. The round trip of an unrelated request
  // gives a post set off by the closing time to reach the peer before the count is checked again.
  bool answered = false;
  platform::SocialRequest::startWithGraphPath(nullptr, "me", {}, "GET",
                                              [&](const platform::Value&, auto&) { answered = true; });
  ASSERT_TRUE(runUntil([&] { return answered; }));
  EXPECT_EQ(social.posts().size(), 1u);
  // The active session and the stored token are shared by the whole process, so they are cleared
  // for the tests that follow.
  platform::SocialSession::setActiveSession(nullptr);
  platform::SocialTokenCache::clear();
}

// The server's windows as browser tabs, driven by the loopback rendering server's page reports:
// the pop-up setting decides whether a window becomes a tab, is shown in the current tab or is
// closed; page changes reach the tab of their window; and deleting a tab, clearing the history
// or a memory warning on a hidden session tab park or end the session.
#include "browser/PageScripts.h"
#include "platform/web/WebEngine.h"
#include "tests/browser/session/FlashSessionFixture.h"
#include "tests/support/HeldProcess.h"

using namespace tandor;
using namespace sessiontests;

namespace {

std::string report(const std::string& address, const std::string& title, const std::string& id) {
  return "go" + address + ";" + title + ";" + id;
}

std::shared_ptr<BrowserObject> tabNamed(const BrowserViewController& screen, const std::string& target) {
  for (const auto& tab : screen.webViews()) {
    if (tab->target() == target) return tab;
  }
  return nullptr;
}

platform::Dictionary location(std::vector<std::string> fields) {
  platform::Array values;
  for (auto& field : fields) values.emplace_back(field);
  return {{"browserLocation", platform::Value(values)}};
}

}  // namespace

class RemoteTabsTest : public FlashSessionTest {
 protected:
  // A drawing session in the home tab, the pop-up setting `blocker`, the view mode `mode`.
  void startWith(const std::string& address, int blocker, int mode = kViewModeTabs) {
    serve(address);
    openOnHome();
    browser->browserSettingsController()->setPopupBlocker(blocker);
    if (mode != kViewModeTabs) browser->updateActiveMode(mode);
    startSession();
    drawStart();
  }

  // Has the server report a page and waits until the screen heard it.
  void serverReports(const std::string& command) {
    renderer->play(peers::ServerScript().command(command).command("ld"));
    ASSERT_TRUE(runUntil([&] { return sessionView()->isLoading(); }));
    renderer->play(peers::ServerScript().command("sp"));
    ASSERT_TRUE(runUntil([&] { return !sessionView()->isLoading(); }));
  }

  std::vector<std::string> messagesShown() {
    std::vector<std::string> texts;
    for (const auto& label : screenLabels()) texts.push_back(label);
    return texts;
  }
};

TEST_F(RemoteTabsTest, WithTheBlockerAskAWindowOfTheServerOpensATabThatTakesTheSessionView) {
  startWith("127.0.23.21", 1);
  auto own = browser->activeBrowserObject();
  serverReports(report(page("popup"), "Popup", "3"));
  auto tab = tabNamed(*browser, "flashtarget3");
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(browser->activeBrowserObject(), tab);
  EXPECT_EQ(tab->browser(), browser->theView());
  EXPECT_EQ(sessionView()->browserObject(), tab);
  EXPECT_NE(dynamic_cast<platform::WebView*>(own->browser().get()), nullptr) << "the session's tab pages locally";
  EXPECT_TRUE(waitForCommand("at3"));
  EXPECT_EQ(browser->chrome().messageLabel->text(),
            "Popup from website opening in new tab. You can block popups in \r\nSettings->Browser->Popup blocker");

  // Later page changes of that window reach its tab; a second report opens no second tab.
  serverReports(report(page("next"), "Next", "3"));
  EXPECT_EQ(tab->weburl(), page("next"));
  EXPECT_EQ(tab->webtitle(), "Next");
  EXPECT_EQ(browser->webViews().size(), 2u);
}

TEST_F(RemoteTabsTest, ABurstOfWindowsOpensTheirTabsWithoutWaitingForTheEngineUpToTheBound) {
  startWith("127.0.23.30", 1);
  constexpr int kWindows = 30;  // beyond the 20 tabs a session opens
  peers::ServerScript burst;
  for (int id = 1; id <= kWindows; ++id) {
    burst.command(report(page("w" + std::to_string(id)), "W" + std::to_string(id), std::to_string(id)));
  }
  testsupport::RunLoopGaps gaps;
  {
    // The engine answers nothing while the tabs open: none of them waits for it.
    testsupport::HeldProcess held(platform::WebEngine::shared().processId(), std::chrono::seconds(20));
    renderer->play(burst);
    ASSERT_TRUE(runUntil([&] { return countAtServer("ct" + std::to_string(kWindows)) > 0; }));
    EXPECT_LT(gaps.longest(), testsupport::kLongestTurn) << "a new tab waited for the engine";
  }
  for (int id = 1; id <= kWindows; ++id) {
    SCOPED_TRACE(id);
    auto tab = tabNamed(*browser, "flashtarget" + std::to_string(id));
    if (id > 20) {
      EXPECT_EQ(tab, nullptr);
      EXPECT_EQ(countAtServer("ct" + std::to_string(id)), 1);
      continue;
    }
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->weburl(), page("w" + std::to_string(id)));
    EXPECT_EQ(tab->webtitle(), "W" + std::to_string(id));
  }
  // The last tab opened has the session view.
  EXPECT_EQ(tabNamed(*browser, "flashtarget20")->browser(), browser->theView());
  EXPECT_EQ(browser->activeBrowserObject(), tabNamed(*browser, "flashtarget20"));
}

TEST_F(RemoteTabsTest, OutsideTheTabsModeTheWindowShowsInTheCurrentTab) {
  startWith("127.0.23.22", 1, kViewModeSplit);
  auto tabs = browser->webViews().size();
  serverReports(report(page("popup"), "Popup", "3"));
  EXPECT_EQ(browser->webViews().size(), tabs);
  EXPECT_EQ(tabNamed(*browser, "flashtarget3"), nullptr);
  EXPECT_EQ(browser->chrome().messageLabel->text(),
            "Website opened popup. To open popup in new tab, you must be in Tab View. Go to Settings->Tabs.");
  EXPECT_TRUE(waitForCommand("at3"));
}

TEST_F(RemoteTabsTest, WithTheBlockerOnTheWindowIsClosedAndNoTabOpens) {
  startWith("127.0.23.23", 0);
  serverReports(report(page("popup"), "Popup", "3"));
  EXPECT_EQ(tabNamed(*browser, "flashtarget3"), nullptr);
  EXPECT_EQ(browser->webViews().size(), 1u);
  EXPECT_TRUE(waitForCommand("ct3"));
  EXPECT_EQ(browser->chrome().messageLabel->text(),
            "Popup from website blocked. You can turn popup block off in\r\nSettings->Browser->Popup blocker");
}

TEST_F(RemoteTabsTest, TheSessionsOwnWindowNeverOpensATab) {
  startWith("127.0.23.24", 1);
  auto own = browser->activeBrowserObject();
  serverReports(report(page("own"), "Own", "0"));
  EXPECT_EQ(browser->webViews().size(), 1u);
  EXPECT_EQ(own->weburl(), page("own")) << "the report reaches the session's tab";
  EXPECT_EQ(countAtServer("at3"), 0);
}

TEST_F(RemoteTabsTest, ShortOrOddReportsChangeNothingOrKeepTheirText) {
  startWith("127.0.23.25", 1);
  serverReports(report(page("popup"), "Popup", "3"));
  auto tab = tabNamed(*browser, "flashtarget3");
  ASSERT_NE(tab, nullptr);
  auto history = tab->browserUrlHistory();

  // Fewer than two entries: nothing to record. Two entries: the session's own tab.
  browser->updateTargetPage(location({"http://short.test/"}));
  browser->updateTargetPage({});
  EXPECT_EQ(tab->browserUrlHistory(), history);
  browser->addNewTargetPage(location({"http://short.test/", "Short"}));
  EXPECT_EQ(browser->webViews().size(), 2u);

  // An address that makes no URL is kept as the server wrote it.
  browser->updateTargetPage(location({"not a url", "Odd", "3"}));
  EXPECT_EQ(tab->weburl(), "not a url");
  EXPECT_EQ(tab->webtitle(), "Odd");
}

TEST_F(RemoteTabsTest, DeletingTheLastRemoteTabWhileHiddenParksTheSession) {
  platform::ManualClock clock;
  startWith("127.0.23.26", 1);
  serverReports(report(page("popup"), "Popup", "3"));
  auto remote = tabNamed(*browser, "flashtarget3");
  ASSERT_NE(remote, nullptr);
  auto own = browser->webViews().front();
  own->setTarget(std::string("mine"));  // the session's own tab no longer counts as remote
  // A third tab takes the focus: the remote tab is hidden with the session view.
  browser->addNewWebPageWithURL(page("third"));
  ASSERT_NE(browser->activeBrowserObject(), remote);
  ASSERT_EQ(remote->browser(), browser->theView());

  browser->deleteWebPage(kWebpagesDeletedNotification, 1);
  EXPECT_EQ(tabNamed(*browser, "flashtarget3"), nullptr);
  ASSERT_NE(browser->theView(), nullptr);
  EXPECT_TRUE(controllers().onViews()->sessionHandover->flashTimer().isActive()) << "parked";
  EXPECT_TRUE(waitForCommand("ct3"));
  EXPECT_EQ(browser->activeBrowserObject()->weburl(), page("third")) << "the shown tab is left alone";
  clock.advanceSeconds(30);
  EXPECT_EQ(browser->theView(), nullptr);
}

TEST_F(RemoteTabsTest, ClearingTheHistoryEndsTheSessionAndEveryTabStartsOverAtHome) {
  startWith("127.0.23.27", 1);
  browser->deleteHistory();
  EXPECT_EQ(browser->theView(), nullptr);
  for (const auto& tab : browser->webViews()) {
    EXPECT_EQ(tab->browserUrlHistory(), std::vector<std::string>{home()});
    EXPECT_NE(dynamic_cast<platform::WebView*>(tab->browser().get()), nullptr);
  }
  EXPECT_TRUE(runUntil([&] { return renderer->sessions()[0].closedByPeer; }));
}

TEST_F(RemoteTabsTest, AMemoryWarningEndsTheSessionOfAHiddenTabAndLeavesTheShownOne) {
  startWith("127.0.23.28", 1);
  auto sessionTab = browser->activeBrowserObject();
  browser->addNewWebPageWithURL(page("other"));
  ASSERT_FALSE(sessionTab->isActiveView());
  ASSERT_EQ(sessionTab->browser(), browser->theView());
  auto shown = browser->activeBrowserObject()->browser();

  browser->didReceiveMemoryWarning();
  EXPECT_EQ(browser->theView(), nullptr);
  EXPECT_EQ(sessionTab->browser(), nullptr) << "the hidden tab gets a page when shown again";
  EXPECT_EQ(browser->activeBrowserObject()->browser(), shown);
  EXPECT_TRUE(runUntil([&] { return renderer->sessions()[0].closedByPeer; }));
}

TEST_F(RemoteTabsTest, ThePluginDetectionScriptsFindEmbedsAndEmbeddingLibraries) {
  struct Case {
    const char* path;
    const char* embed;
    const char* library;
  };
  const Case cases[] = {{"/embed", "1", ""}, {"/swfobject", "0", "1"}, {"/SWFObject", "0", "1"}, {"/plain", "0", ""}};
  auto& tab = openOnHome();
  auto* web = dynamic_cast<platform::WebView*>(tab.browser().get());
  ASSERT_NE(web, nullptr);
  for (const auto& c : cases) {
    web->loadRequest(platform::URLRequest{pluginSite().url(c.path)});
    ASSERT_TRUE(runUntil([&] {
      return evaluate(tab, "document.readyState") == "complete" && web->request().url == pluginSite().url(c.path);
    })) << c.path;
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(embedDetectionScript()), c.embed) << c.path;
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("String(quilmde.length)"), c.embed)
        << "the embeds found are kept";
    EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString(embedLibraryDetectionScript()), c.library) << c.path;
  }
}

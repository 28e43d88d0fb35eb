// Links and pop-ups on the real engine: a link that names a window opens in the tab of that
// name (a "_blank" one in a new tab), mail and store links go to the system, and a page's
// window.open is blocked, asked about or opened in a new tab by the pop-up setting.
#include <algorithm>

#include "BrowserScreenFixture.h"

namespace browsertests {
namespace {

// "/links" (anchors with targets), "/folder/popup" (a page that opens pop-ups) and
// "/p/<name>" pages titled <name>.
testsupport::TestHttpServer& linkSite() {
  // One server serves every test of the process, so its request log carries over from test to
  // test. A count over that log holds only for an address that no other test fetches, as
  // "/p/early" is.
  static testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    auto html = [](const std::string& body) {
      return testsupport::TestHttpResponse{200, {{"Content-Type", "text/html; charset=utf-8"}}, body};
    };
    const std::string& path = request.target;
    if (path == "/links") {
      return html(
          "<title>links</title>"
          "<a id='win' href='/p/first' target='Win'>1</a>"
          "<a id='WIN' href='/p/second' target='WIN'>2</a>"
          "<a id='self' href='/p/self' target='_SELF'>3</a>"
          "<a id='quote' href=\"/p/it's\" target='Quoted'>4</a>"
          "<a id='mail' href='mailto:someone@example.test'>5</a>"
          "<a id='store' href='itms-apps://store.test/app'>6</a>"
          "<a id='blank' href='/p/blank' target='_blank'>7</a>");
    }
    if (path == "/folder/popup") return html("<title>popup</title>");
    if (path == "/early") return html("<title>early</title><script>window.open('/p/early')</script>");
    // The title is the raw rest of the path: "/p/first" gives "first" and "/p/it's" gives "it's",
    // with no decoding in between.
    if (path.starts_with("/p/")) return html("<title>" + path.substr(3) + "</title>");
    return testsupport::TestHttpResponse{404, {}, "missing"};
  });
  return server;
}

class PageNavigationTest : public BrowserScreenTest {
 protected:
  // The screen with its active tab on `path` of the link site, finished.
  tandor::BrowserViewController& openOn(const std::string& path, int popupBlocker = 2) {
    auto& screen = open();
    // 0 blocks a page's pop-up, 1 asks with an alert and 2 opens it in a new tab. The setting is
    // in place before the page loads, which matters for a page whose first script already opens a
    // window.
    screen.browserSettingsController()->setPopupBlocker(popupBlocker);
    auto tab = screen.activeBrowserObject();
    // The home page's visit must be counted first, or its load could still be under way when the
    // next one starts. Both waits ask for exactly one visit, so openOn needs a history that holds
    // neither address twice: a test that calls it again rebuilds the fixture in between.
    EXPECT_TRUE(runUntil([&] { return model().history().count(home()) == 1; }));
    tab->content()->loadRequest(linkSite().url(path));
    EXPECT_TRUE(runUntil([&] { return model().history().count(linkSite().url(path)) == 1 && tab->isLoading() == 0; }));
    return screen;
  }

  void click(tandor::BrowserObject& tab, const std::string& id) {
    // The id is pasted into a single-quoted script string, so it must not contain a quote.
    evaluate(tab, "document.getElementById('" + id + "').click()");
  }

  static int tabsWithTarget(tandor::BrowserViewController& screen, const std::string& target) {
    // The comparison is exact in case, so "Win" and "WIN" are different names here although a link
    // finds its tab in either spelling.
    return static_cast<int>(std::count_if(screen.webViews().begin(), screen.webViews().end(),
                                          [&](const auto& tab) { return tab->target() == target; }));
  }
};

TEST_F(PageNavigationTest, ALinkToANamedWindowOpensThatTabAndReusesItInAnyCase) {
  auto& screen = openOn("/links");
  auto first = screen.activeBrowserObject();
  click(*first, "win");
  ASSERT_TRUE(runUntil([&] { return screen.webViews().size() == 2; }));
  auto opened = screen.activeBrowserObject();
  EXPECT_NE(opened, first);
  EXPECT_EQ(opened->target(), "Win");
  EXPECT_TRUE(waitForTitle(*opened, "first"));

  // Going back to the first tab makes the next step visible: the second link has to bring the
  // other tab to the front, not merely load in it.
  screen.updateActiveBrowserObject(first);
  click(*first, "WIN");
  ASSERT_TRUE(runUntil([&] { return screen.activeBrowserObject() == opened; }));
  EXPECT_TRUE(waitForTitle(*opened, "second"));
  EXPECT_EQ(screen.webViews().size(), 2u);
  // The reused tab takes over the spelling of the link that was followed last.
  EXPECT_EQ(opened->target(), "WIN");
}

TEST_F(PageNavigationTest, SelfTargetsAndSplitViewLoadInPlace) {
  auto& screen = openOn("/links");
  auto tab = screen.activeBrowserObject();
  click(*tab, "self");
  EXPECT_TRUE(waitForTitle(*tab, "self"));
  EXPECT_EQ(screen.webViews().size(), 1u);

  screen.updateActiveMode(2);
  // Counted after the switch to split view, because changing the mode may itself change the number
  // of tabs. The links page is then loaded again, since the "self" link has replaced it.
  auto count = screen.webViews().size();
  tab->content()->loadRequest(linkSite().url("/links"));
  ASSERT_TRUE(waitForTitle(*tab, "links"));
  click(*tab, "win");
  EXPECT_TRUE(waitForTitle(*tab, "first"));
  EXPECT_EQ(screen.webViews().size(), count);
  // An unchanged number of tabs would not be enough: an existing tab could have been given the
  // name.
  EXPECT_EQ(tabsWithTarget(screen, "Win"), 0);
}

TEST_F(PageNavigationTest, AnAddressWithAQuoteFindsItsTarget) {
  auto& screen = openOn("/links");
  // The link's address is "/p/it's". Its quote would end a single-quoted script string early, so
  // finding a tab named "Quoted" shows that the lookup by address copes with it.
  click(*screen.activeBrowserObject(), "quote");
  ASSERT_TRUE(runUntil([&] { return tabsWithTarget(screen, "Quoted") == 1; }));
  EXPECT_TRUE(waitForTitle(*screen.activeBrowserObject(), "it's"));
}

TEST_F(PageNavigationTest, MailAndStoreLinksGoToTheSystem) {
  auto& screen = openOn("/links");
  auto tab = screen.activeBrowserObject();
  auto& opened = platform::Application::shared().openedURLs();
  // The list is held by reference and may already have entries, so the test looks only at what is
  // added from this index on, in the order of the clicks.
  auto before = opened.size();
  click(*tab, "mail");
  click(*tab, "store");
  ASSERT_TRUE(runUntil([&] { return opened.size() == before + 2; }));
  EXPECT_EQ(opened[before], "mailto:someone@example.test");
  EXPECT_EQ(opened[before + 1], "itms-apps://store.test/app");
  EXPECT_EQ(evaluate(*tab, "document.title"), "links");
}

TEST_F(PageNavigationTest, PopupsByTheBlockerSetting) {
  {
    auto& screen = openOn("/folder/popup", 0);
    evaluate(*screen.activeBrowserObject(), "window.open('/p/blocked')");
    EXPECT_TRUE(runUntil([&] { return !screen.chrome().messageView->isHidden(); }));
    EXPECT_TRUE(screen.chrome().messageLabel->text().starts_with("Popup from website blocked."));
    // With setting 0 the person is told by the message strip alone; the alert belongs to setting
    // 1.
    EXPECT_TRUE(platform::AlertView::shownAlerts().empty());
    EXPECT_EQ(screen.webViews().size(), 1u);
  }
  // The fixture is rebuilt by hand so that openOn finds a fresh history. Each screen lives in its
  // own block because the reference must not be used after TearDown. The pairs stay balanced with
  // the SetUp and TearDown that the test runner calls around the whole test.
  TearDown();
  SetUp();
  {
    // A page's pop-up from its first script, before the page has finished, is blocked all the
    // same, and its address is never fetched.
    auto& screen = openOn("/early", 0);
    EXPECT_TRUE(runUntil([&] { return !screen.chrome().messageView->isHidden(); }));
    EXPECT_EQ(screen.webViews().size(), 1u);
    // Checked in the server's log, since an unchanged number of tabs alone would not show that the
    // address was left alone.
    int fetched = 0;
    for (const auto& request : linkSite().requests()) fetched += request.target == "/p/early";
    EXPECT_EQ(fetched, 0);
  }
  TearDown();
  SetUp();
  {
    auto& screen = openOn("/folder/popup", 2);
    auto tab = screen.activeBrowserObject();
    // With setting 2 the page's window must not carry an open_new_window function; window.open has
    // to work without it.
    EXPECT_EQ(evaluate(*tab, "typeof window.open_new_window"), "undefined");
    evaluate(*tab, "window.open('/p/free')");
    ASSERT_TRUE(runUntil([&] { return screen.webViews().size() == 2u; }));
    auto opened = screen.activeBrowserObject();
    EXPECT_NE(opened, tab);
    EXPECT_TRUE(waitForTitle(*opened, "free"));
    EXPECT_TRUE(platform::AlertView::shownAlerts().empty());
    EXPECT_TRUE(screen.chrome().messageView->isHidden());
  }
}

TEST_F(PageNavigationTest, ABlankTargetLinkOpensANewTabWhateverTheBlocker) {
  for (int blocker : {0, 1, 2}) {
    SCOPED_TRACE(blocker);
    // TearDown comes first because the runner has already called SetUp. The last round likewise
    // leaves a fixture that is set up, ready for the runner's own TearDown.
    TearDown();
    SetUp();
    auto& screen = openOn("/links", blocker);
    auto tab = screen.activeBrowserObject();
    click(*tab, "blank");
    ASSERT_TRUE(runUntil([&] { return screen.webViews().size() == 2u; }));
    auto opened = screen.activeBrowserObject();
    // The new tab keeps "_blank" as its target, although the word names no particular window.
    EXPECT_EQ(opened->target(), "_blank");
    EXPECT_TRUE(waitForTitle(*opened, "blank"));
    EXPECT_EQ(evaluate(*tab, "document.title"), "links");
    EXPECT_TRUE(platform::AlertView::shownAlerts().empty());
  }
}

TEST_F(PageNavigationTest, AskingOpensThePopupInANewTabTheCurrentTabOrNowhere) {
  auto& screen = openOn("/folder/popup", 1);
  auto tab = screen.activeBrowserObject();
  auto ask = [&](const std::string& script) {
    // Clearing first makes the wait end on the alert that this script raises, not on one left from
    // the question before. The script runs in `tab`, whichever tab is in front.
    platform::AlertView::clearShownAlerts();
    evaluate(*tab, script);
    EXPECT_TRUE(runUntil([] { return !platform::AlertView::shownAlerts().empty(); }));
    auto alert = platform::AlertView::shownAlerts().back();
    EXPECT_EQ(alert->tag(), tandor::kPopupAlertTag);
    EXPECT_EQ(alert->title(), "Pop up");
    return alert;
  };
  auto alert = ask("window.open('/p/nowhere')");
  // Cancel drops the pop-up: the number of tabs stays at one.
  screen.alertViewClickedButtonAtIndex(*alert, alert->cancelButtonIndex());
  EXPECT_EQ(screen.webViews().size(), 1u);

  alert = ask("window.open('/p/newtab')");
  // The full address is already stored on the asking tab while the alert is up, before any button
  // is chosen. Button 1 then opens it in a new tab.
  EXPECT_EQ(tab->lastlinkclicked(), linkSite().url("/p/newtab"));
  screen.alertViewClickedButtonAtIndex(*alert, 1);
  ASSERT_EQ(screen.webViews().size(), 2u);
  auto added = screen.activeBrowserObject();
  // A tab opened by an answered pop-up gets a target that begins with "-". A tab without a target
  // becomes an empty string here and fails the check.
  EXPECT_TRUE(added->target().value_or("").starts_with("-"));
  EXPECT_TRUE(waitForTitle(*added, "newtab"));

  screen.updateActiveBrowserObject(tab);
  // Seen from "/folder/popup", "../p/here" is "/p/here". Button 2 loads it in the tab that asked,
  // so the number of tabs stays at two.
  alert = ask("window.open('../p/here')");
  screen.alertViewClickedButtonAtIndex(*alert, 2);
  EXPECT_TRUE(waitForTitle(*tab, "here"));
  EXPECT_EQ(screen.webViews().size(), 2u);
}

TEST_F(PageNavigationTest, CapturedPopupAddressesResolveAgainstThePage) {
  auto& screen = openOn("/folder/popup", 1);
  auto tab = screen.activeBrowserObject();
  // The page is "/folder/popup". A plain name replaces its last part, "/x" starts at the root,
  // "../x" climbs out of "/folder", and "?q=1" keeps the whole path and adds only the query.
  const std::pair<std::string, std::string> cases[] = {
      {"x.html", linkSite().url("/folder/x.html")},
      {"/x", linkSite().url("/x")},
      {"../x", linkSite().url("/x")},
      {"?q=1", linkSite().url("/folder/popup?q=1")},
      {linkSite().url("/abs"), linkSite().url("/abs")},
  };
  // The alerts are left unanswered, so the page stays where it is and every case resolves against
  // the same address.
  for (const auto& [opened, expected] : cases) {
    platform::AlertView::clearShownAlerts();
    evaluate(*tab, "window.open('" + opened + "')");
    EXPECT_TRUE(runUntil([] { return !platform::AlertView::shownAlerts().empty(); })) << opened;
    EXPECT_EQ(tab->lastlinkclicked(), expected) << opened;
  }
}

TEST_F(PageNavigationTest, ABackgroundTabsNavigationLandsInItsOwnHistory) {
  auto& screen = openOn("/links");
  auto background = screen.activeBrowserObject();
  screen.addNewWebPageWithURL(page("front"));
  auto front = screen.activeBrowserObject();
  ASSERT_TRUE(waitForTitle(*front, "front"));
  // This is a copy, taken once the front page has its title, so a later change to the tab's own
  // list shows up in the comparison.
  auto frontHistory = front->browserUrlHistory();
  background->content()->loadRequest(linkSite().url("/p/behind"));
  ASSERT_TRUE(waitForTitle(*background, "behind"));
  EXPECT_EQ(background->weburl(), linkSite().url("/p/behind"));
  EXPECT_EQ(front->browserUrlHistory(), frontHistory);
}

TEST_F(PageNavigationTest, TwoFinishedLoadsKeepOneCapture) {
  auto& screen = openOn("/folder/popup", 1);
  auto tab = screen.activeBrowserObject();
  auto* web = dynamic_cast<platform::WebView*>(tab->browser().get());
  ASSERT_TRUE(web);
  // openOn has already waited for the real end of the load; this call reports a second one. If the
  // capture of window.open were then installed twice, the single call below could raise two
  // alerts.
  screen.webViewDidFinishLoad(*web);
  platform::AlertView::clearShownAlerts();
  evaluate(*tab, "window.open('/p/once')");
  ASSERT_TRUE(runUntil([] { return !platform::AlertView::shownAlerts().empty(); }));
  EXPECT_EQ(tab->lastlinkclicked(), linkSite().url("/p/once"));
  EXPECT_EQ(platform::AlertView::shownAlerts().size(), 1u);
}

// After a form sent by POST, Reload and Back never ask for the form's address by GET. Reload asks
// "Send the form again?" over the page first: Escape sends nothing, Return sends the form. Back
// to the form and Forward to its answer go through the engine's history, which shows the answer
// it keeps; an answer it may not keep ("no-store") is sent again only once the person says so.
TEST_F(PageNavigationTest, AFormsAnswerIsNeverLoadedByGetAndSentAgainOnlyWhenAsked) {
  testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    auto html = [](const std::string& body) {
      return testsupport::TestHttpResponse{200, {{"Content-Type", "text/html; charset=utf-8"}}, body};
    };
    if (request.target.starts_with("/form")) {
      // substr(5) cuts off "/form" and leaves the query, so "/form?kept" posts to "/posted?kept"
      // and each case has its own address.
      return html("<title>Form</title><form method=post action='/posted" + request.target.substr(5) +
                  "'><input name=item value='one book'></form>");
    }
    // Only a POST gets the answer. A GET of the same address falls through to the last line, whose
    // title starts with "GOT", so the wait for "Posted" would fail.
    if (request.target.starts_with("/posted") && request.method == "POST") {
      auto answer = html("<title>Posted</title>" + request.body);
      if (request.target.ends_with("unkept")) answer.headers.emplace_back("Cache-Control", "no-store");
      return answer;
    }
    return html("<title>GOT " + request.target + " by " + request.method + "</title>");
  });
  struct Case {
    const char* query;
    int postsAfterForward;  // the kept answer is shown as it is, the unkept one sent again
  };
  // The first submit is POST 1 and the confirmed Reload is POST 2. Forward adds a third only for
  // "?unkept". Both cases share one server, and the differing queries keep their counts apart.
  for (const Case c : {Case{"?kept", 2}, Case{"?unkept", 3}}) {
    SCOPED_TRACE(c.query);
    const std::string posted = server.url(std::string("/posted") + c.query);
    auto count = [&](const std::string& method) {
      auto requests = server.requests();
      return std::count_if(requests.begin(), requests.end(),
                           [&](auto& r) { return server.url(r.target) == posted && r.method == method; });
    };
    auto& screen = open();
    auto tab = screen.activeBrowserObject();
    ASSERT_TRUE(runUntil([&] { return model().history().count(home()) == 1; }));
    auto* web = dynamic_cast<platform::WebView*>(tab->browser().get());
    ASSERT_TRUE(web);
    // Each step past the window in which a new page merely renames the last one.
    auto settle = [&](const std::string& title) {
      // A failed ASSERT in here leaves only this lambda, not the test, so the steps after it still
      // run.
      ASSERT_TRUE(waitForTitle(*tab, title));
      ASSERT_TRUE(runUntil([&] {
        return !web->isLoading() && tab->isLoading() == 0 &&
               platform::Clock::wallSeconds() - tab->lastupdatetime() > tandor::kHistoryMergeSeconds + 0.1;
      }));
    };
    auto questionShown = [&] {
      // The dialog may be absent, so it is tested before it is asked anything. The "Send" button
      // tells this question from another dialog of the page.
      return web->pageDialog() && web->pageDialog()->isShown() &&
             web->pageDialog()->view()->okButton().currentTitle() == "Send";
    };

    tab->content()->loadRequest(server.url(std::string("/form") + c.query));
    settle("Form");
    evaluate(*tab, "document.forms[0].submit()");
    settle("Posted");
    ASSERT_EQ(count("POST"), 1);
    EXPECT_EQ(tab->weburl(), posted);

    controllers().onViews()->commands.execute(tandor::BrowserCommand::Reload);
    EXPECT_TRUE(runUntil(questionShown));
    web->keyDown("Escape", {});
    EXPECT_FALSE(web->pageDialog());
    EXPECT_EQ(evaluate(*tab, "document.title"), "Posted");

    // Reload asks again after a refusal: the Escape above is not remembered as an answer.
    controllers().onViews()->commands.execute(tandor::BrowserCommand::Reload);
    EXPECT_TRUE(runUntil(questionShown));
    web->keyDown("Enter", {});
    // The page is titled "Posted" before and after the second sending, so settle alone could pass
    // on the old page. The request count shows that the form has gone out again.
    EXPECT_TRUE(runUntil([&] { return count("POST") == 2; }));
    settle("Posted");
    // The field's value "one book" arrives form-encoded, with "+" for the space. Seeing it here
    // shows that the second request carried the form's data as well.
    EXPECT_EQ(evaluate(*tab, "document.body.textContent"), "item=one+book");

    controllers().onViews()->commands.execute(tandor::BrowserCommand::Back);
    settle("Form");
    controllers().onViews()->commands.execute(tandor::BrowserCommand::Forward);
    if (c.postsAfterForward > 2) {
      EXPECT_TRUE(runUntil(questionShown));
      web->keyDown("Enter", {});
    }
    settle("Posted");
    EXPECT_EQ(tab->weburl(), posted);
    EXPECT_EQ(count("POST"), c.postsAfterForward);
    EXPECT_EQ(count("GET"), 0);
    TearDown();
  }
}

}  // namespace
}  // namespace browsertests

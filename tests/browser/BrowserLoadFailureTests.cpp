// What a tab shows when its load fails, on the real engine: a search for the typed text when
// the host is unknown (once: a failing search shows its error), the error page with the
// description as text (the tab keeping the address that failed), and the alert for an
// untrusted certificate.
#include <algorithm>

#include "BrowserScreenFixture.h"
#include "platform/web/WebView.h"

namespace browsertests {
namespace {

class LoadFailureTest : public BrowserScreenTest {
 protected:
  tandor::BrowserViewController& openAndSettle() {
    auto& screen = open();
    EXPECT_TRUE(runUntil([&] { return model().history().count(home()) == 1; }));
    return screen;
  }

  void typeAndReturn(tandor::BrowserViewController& screen, const std::string& text) {
    auto& field = *screen.chrome().urlTextField;
    field.setText(text);
    screen.textFieldShouldReturn(field);
  }

  static std::string bodyText(tandor::BrowserObject& tab) {
    return evaluate(tab, "document.readyState === 'complete' && document.body ? document.body.textContent : ''");
  }
};

TEST_F(LoadFailureTest, AnUnknownHostSearchesForTheTypedText) {
  auto& screen = openAndSettle();
  screen.setPartnerSearchString(site().url("/search?q="));
  typeAndReturn(screen, "nohost.invalid");
  EXPECT_TRUE(runUntil([&] { return requestsFor("/search?q=nohost.invalid") == 1; }));
}

// Links to addresses the engine cannot open (a phone number, a text message, mail, any other
// scheme) leave the page as it is and say so; nothing goes to the search, least of all the
// page's own address. A link to an unknown host shows its error: only typed text is searched.
TEST_F(LoadFailureTest, LinksTheEngineCannotOpenLeaveThePageAndAreNeverSearched) {
  testsupport::TestHttpServer server([](const testsupport::TestHttpRequest&) {
    return testsupport::TestHttpResponse{
        200,
        {{"Content-Type", "text/html"}},
        "<title>Links</title><a id=tel href='tel:+15551234'>call</a> <a id=sms href='sms:+15551234?body=hi'>text</a> "
        "<a id=mail href='mailto:someone@example.com'>mail</a> <a id=other href='web+app:thing'>app</a> "
        "<a id=script href='#' onclick=\"location.href='TEL:5551234'; return false\">script</a> "
        "<a id=nohost href='http://nohost.invalid/'>gone</a>"};
  });
  auto searches = [] {
    auto requests = site().requests();
    return std::count_if(requests.begin(), requests.end(), [](auto& r) { return r.target.starts_with("/search"); });
  };
  const auto searchesBefore = searches();
  auto& screen = openAndSettle();
  screen.setPartnerSearchString(site().url("/search?q="));
  auto tab = screen.activeBrowserObject();
  const auto& chrome = screen.chrome();
  const std::string links = server.url("/links?fresh300");
  typeAndReturn(screen, links);
  ASSERT_TRUE(waitForTitle(*tab, "Links"));
  ASSERT_TRUE(runUntil([&] { return tab->isLoading() == 0 && tab->weburl() == links; }));
  const auto visited = tab->browserUrlHistory();

  for (const char* link : {"tel", "sms", "mail", "other", "script"}) {
    SCOPED_TRACE(link);
    ASSERT_TRUE(runUntil([&] { return chrome.messageView->isHidden(); }));
    evaluate(*tab, std::string("document.getElementById('") + link + "').click()");
    EXPECT_TRUE(runUntil([&] {
      return !chrome.messageView->isHidden() && chrome.messageLabel->text() == "This link cannot be opened here.";
    }));
    EXPECT_EQ(evaluate(*tab, "document.title"), "Links");
    EXPECT_EQ(tab->weburl(), links);
    EXPECT_EQ(tab->browserUrlHistory(), visited);
    EXPECT_EQ(chrome.urlTextField->text(), links);
  }

  evaluate(*tab, "document.getElementById('nohost').click()");
  EXPECT_TRUE(runUntil([&] { return bodyText(*tab).starts_with("Error:"); })) << bodyText(*tab);
  // Whatever a search would have asked for had its time: a page of the site loads after it.
  typeAndReturn(screen, page("after"));
  ASSERT_TRUE(waitForTitle(*tab, "after"));
  EXPECT_EQ(searches(), searchesBefore);
}

TEST_F(LoadFailureTest, AnUnknownSearchHostShowsItsErrorInsteadOfSearchingAgain) {
  auto& screen = openAndSettle();
  auto tab = screen.activeBrowserObject();
  screen.setPartnerSearchString("http://search.invalid/?q=");
  typeAndReturn(screen, "nohost.invalid");
  ASSERT_TRUE(runUntil([&] { return bodyText(*tab).starts_with("Error:"); }));
  auto* web = dynamic_cast<platform::WebView*>(tab->browser().get());
  ASSERT_TRUE(web);
  EXPECT_TRUE(runUntil([&] { return !web->isLoading() && tab->isLoading() == 0; }));
  EXPECT_TRUE(bodyText(*tab).starts_with("Error:"));
}

TEST_F(LoadFailureTest, TheErrorPageShowsMarkupInTheDescriptionAsText) {
  auto& screen = openAndSettle();
  auto tab = screen.activeBrowserObject();
  auto* web = dynamic_cast<platform::WebView*>(tab->browser().get());
  ASSERT_TRUE(web);
  screen.webViewDidFailLoadWithError(*web, {platform::kWebErrorUnknown, "<b>bold</b> & <script>x</script>", page("x")});
  EXPECT_TRUE(runUntil([&] { return bodyText(*tab) == "Error: <b>bold</b> & <script>x</script>"; }));
}

// The error page's own load fails (as when the engine cannot show it): the browser answers with
// no further error page, which would fail the same way without end, and the tab keeps naming
// the address that failed first. A later load of the tab still gets its own error page.
TEST_F(LoadFailureTest, AnErrorPageThatFailsItselfIsNotAnsweredWithAnotherOne) {
  auto& screen = openAndSettle();
  auto tab = screen.activeBrowserObject();
  auto* web = dynamic_cast<platform::WebView*>(tab->browser().get());
  ASSERT_TRUE(web);
  const std::string failed = page("gone");
  screen.webViewDidFailLoadWithError(*web, {platform::kWebErrorUnknown, "first", failed});
  ASSERT_TRUE(web->isLoading());
  ASSERT_EQ(web->request().url, "about:blank");
  screen.webViewDidFailLoadWithError(*web, platform::engineStoppedError("about:blank"));
  EXPECT_TRUE(runUntil([&] { return bodyText(*tab) == "Error: first" && !web->isLoading(); })) << bodyText(*tab);

  screen.webViewDidFailLoadWithError(*web, {platform::kWebErrorUnknown, "second", failed});
  EXPECT_TRUE(runUntil([&] { return bodyText(*tab) == "Error: second"; })) << bodyText(*tab);
}

TEST_F(LoadFailureTest, AFailedLoadKeepsItsAddressAndItsErrorPageIsNoVisit) {
  auto& screen = openAndSettle();
  auto tab = screen.activeBrowserObject();
  // Nothing listens on port 1 of the loopback address: the connection is refused.
  const std::string refused = "http://127.0.0.1:1/gone";
  typeAndReturn(screen, refused);
  ASSERT_TRUE(runUntil([&] { return bodyText(*tab).starts_with("Error:") && tab->isLoading() == 0; }));
  EXPECT_EQ(tab->weburl(), refused);
  EXPECT_EQ(screen.chrome().urlTextField->text(), refused);
  EXPECT_EQ(tab->webtitle(), refused);
  const auto& visited = tab->browserUrlHistory();
  EXPECT_EQ(std::count(visited.begin(), visited.end(), "about:blank"), 0);
  EXPECT_EQ(model().history().count("about:blank"), 0u);
}

// A page without a title, reached by a link once the last page has settled, is a page of the
// tab's history like any other: the address bar and the tab show its address, which stands in
// for the title, the history store counts it, and the next page follows it in the tab's history.
TEST_F(LoadFailureTest, AnUntitledPageReachedByALinkIsRecordedUnderItsAddress) {
  testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    if (request.target == "/next")
      return testsupport::TestHttpResponse{200, {{"Content-Type", "text/html"}}, "<title>Next</title>"};
    return testsupport::TestHttpResponse{200, {{"Content-Type", "text/html"}}, "<p>no title here</p>"};
  });
  auto& screen = openAndSettle();
  auto tab = screen.activeBrowserObject();
  auto follow = [&](const std::string& address) {
    // Past the window in which a new page merely renames the last one.
    ASSERT_TRUE(runUntil(
        [&] { return platform::Clock::wallSeconds() - tab->lastupdatetime() > tandor::kHistoryMergeSeconds + 0.1; }));
    evaluate(*tab, "location.href = '" + address + "'");
  };
  const std::string untitled = server.url("/untitled");
  follow(untitled);
  // Finished once the visit is counted.
  ASSERT_TRUE(runUntil([&] { return model().history().count(untitled) == 1; }));
  EXPECT_EQ(tab->weburl(), untitled);
  EXPECT_EQ(tab->webtitle(), untitled);
  EXPECT_EQ(screen.chrome().urlTextField->text(), untitled);
  EXPECT_EQ(tab->browserUrlHistory(), (std::vector<std::string>{home(), untitled}));

  follow(server.url("/next"));
  ASSERT_TRUE(runUntil([&] { return model().history().count(server.url("/next")) == 1; }));
  EXPECT_EQ(tab->browserUrlHistory(), (std::vector<std::string>{home(), untitled, server.url("/next")}));
}

// Once a load ends the tab names its page: the page's title, or the address for a page
// without a title, a failed load and a stopped one; Reload after Stop asks for that address.
TEST_F(LoadFailureTest, ATabNamesItsPageOnceLoadingEndsAndReloadAsksAgainAfterStop) {
  testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    testsupport::TestHttpResponse response{200, {{"Content-Type", "text/html"}}, "<p>no title here</p>"};
    response.withhold = request.target == "/held";
    return response;
  });
  auto& screen = openAndSettle();
  auto tab = screen.activeBrowserObject();

  const std::string untitled = server.url("/untitled");
  typeAndReturn(screen, untitled);
  ASSERT_TRUE(runUntil([&] { return bodyText(*tab) == "no title here"; }));
  EXPECT_TRUE(runUntil([&] { return tab->isLoading() == 0 && tab->webtitle() == untitled; })) << tab->webtitle();

  const std::string held = server.url("/held");
  auto asked = [&] {
    int count = 0;
    for (const auto& request : server.requests()) count += request.target == "/held";
    return count;
  };
  typeAndReturn(screen, held);
  ASSERT_TRUE(runUntil([&] { return asked() == 1 && tab->isLoading() == 2; }));
  controllers().onViews()->commands.execute(tandor::BrowserCommand::Stop);
  EXPECT_TRUE(runUntil([&] { return tab->isLoading() == 0; }));
  EXPECT_EQ(tab->webtitle(), held);
  controllers().onViews()->commands.execute(tandor::BrowserCommand::Reload);
  EXPECT_TRUE(runUntil([&] { return asked() == 2; }));
  controllers().onViews()->commands.execute(tandor::BrowserCommand::Stop);
}

TEST_F(LoadFailureTest, AnUntrustedCertificateAsksWithItsAlert) {
  testsupport::TestHttpServer secure(
      [](const testsupport::TestHttpRequest&) {
        return testsupport::TestHttpResponse{200, {{"Content-Type", "text/html"}}, "<title>secure</title>"};
      },
      "127.0.0.1", 0, testsupport::TestHttpServer::Security::SelfSignedTls);
  auto& screen = openAndSettle();
  typeAndReturn(screen, secure.url("/"));
  ASSERT_TRUE(runUntil([] { return !platform::AlertView::shownAlerts().empty(); }));
  const auto& alert = platform::AlertView::shownAlerts().back();
  EXPECT_EQ(alert->tag(), tandor::kCertificateAlertTag);
  EXPECT_EQ(alert->title(), "Error");
  EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "Dismiss");
}

}  // namespace
}  // namespace browsertests

/*
 * Drives a web view against small local servers and checks what a load looks like from three
 * sides: the calls the delegate records, the requests the server receives, and what the view and
 * scripts in its page report. Loads end in one of two ways, a finish or a failure with a code, and
 * the tests wait for those ends before reading any state. Where a test loads several pages, it
 * either forgets the earlier record or counts from the ends already seen. The cases run from plain
 * loads through errors, stops, redirects and history to HTML strings, script answers and the user
 * agent.
 */
#include "tests/platform/web/WebViewFixture.h"

#include <atomic>

namespace webtests {
namespace {

using testsupport::TestHttpResponse;
using testsupport::TestHttpServer;

TEST_F(WebViewTest, LoadsAPageAndAnswersScriptsAboutIt) {
  TestHttpServer server(sitePaths({{"/", page("First &amp; only")}}));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  // The 5 is the number of NavigationType::Other, the type of a load the program asks for; a
  // clicked link gives 0.
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should 5 " + server.url("/"), "start", "finish"}));
  EXPECT_FALSE(view->isLoading());
  // The page writes the title with an entity, so "&amp;" has to come back decoded as "&", from the
  // view and from the script alike.
  EXPECT_EQ(view->title(), "First & only");
  EXPECT_EQ(eval("document.title"), "First & only");
  EXPECT_EQ(view->request().url, server.url("/"));
}

TEST_F(WebViewTest, IsLoadingFromStartToFinish) {
  TestHttpServer server(sitePaths({{"/", page("One")}}));
  bool loadingAtStart = false;
  struct : testsupport::RecordingWebViewDelegate {
    bool* loadingAtStart;
    // Samples the view's state inside the callback, then passes the call on so that the base class
    // still counts it; the wait below reads that count.
    void webViewDidStartLoad(platform::WebView& v) override {
      *loadingAtStart = v.isLoading();
      RecordingWebViewDelegate::webViewDidStartLoad(v);
    }
  } watcher;
  // The pointer has no initial value and the start callback writes through it, so it must be set
  // before the load.
  watcher.loadingAtStart = &loadingAtStart;
  view->setDelegate(&watcher);
  load(server.url("/"));
  // The view counts as loading as soon as the load has been asked for, before the test waits for
  // anything.
  EXPECT_TRUE(view->isLoading());
  ASSERT_TRUE(runUntil([&] { return watcher.finishes == 1; }));
  EXPECT_TRUE(loadingAtStart);
  EXPECT_FALSE(view->isLoading());
}

// An HTTP error status is still an answer: a 404 that brings its own page ends in a finish, not in
// a failure.
TEST_F(WebViewTest, AMissingPageStillFinishes) {
  TestHttpServer server(sitePaths({}));
  ASSERT_TRUE(loadAndWait(server.url("/gone")));
  EXPECT_EQ(view->title(), "Not Found");
}

// An error answer without a body would leave a blank page without a title: the page says what
// went wrong and names the site. A server's own error page, and an empty page that is no error,
// are shown as they come.
TEST_F(WebViewTest, AnErrorAnswerWithoutABodyShowsWhatWentWrong) {
  TestHttpResponse empty404{404, {{"Content-Type", "text/html"}}, ""};
  TestHttpResponse emptyChunked500{500, {{"Content-Type", "text/html"}}, ""};
  // A chunked answer announces no length in its headers, so its emptiness shows only once the body
  // has ended.
  emptyChunked500.chunked = true;
  // This one has no Content-Type either, so the replacement page can't depend on the answer being
  // declared as HTML.
  TestHttpResponse empty403{403, {}, ""};
  TestHttpServer server(sitePaths({{"/empty404", empty404},
                                   {"/empty500", emptyChunked500},
                                   {"/empty403", empty403},
                                   {"/own404", {404, {{"Content-Type", "text/html"}}, "<title>Own</title>gone away"}},
                                   {"/empty200", {200, {{"Content-Type", "text/html"}}, ""}}}));
  struct Case {
    const char* path;
    std::string title;  // "" for the page's own
    const char* text;   // in the page's text
  };
  const std::string host = "127.0.0.1";
  const Case cases[] = {
      {"/empty404", host, "HTTP ERROR 404"},
      {"/empty500", host, "HTTP ERROR 500"},
      {"/empty403", host, "HTTP ERROR 403"},
      {"/own404", "Own", "gone away"},
      {"/empty200", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(loadAndWait(server.url(c.path)));
    EXPECT_EQ(view->title(), c.title);
    std::string text = eval("document.body ? document.body.innerText : ''");
    // An empty expected text needs the equality check, because searching for "" succeeds in any
    // text and would prove nothing.
    if (*c.text) {
      EXPECT_NE(text.find(c.text), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, "");
    }
    // The replacement page does not take over the address: the view still gives the one that was
    // asked for.
    EXPECT_EQ(view->request().url, server.url(c.path));
  }
}

TEST_F(WebViewTest, UnresolvableHostFailsWithHostNotFound) {
  // The .invalid top-level domain is reserved and never resolves, so the failure doesn't depend on
  // the network the test runs in.
  load("http://no-such-host.invalid/");
  ASSERT_TRUE(waitForEnds(1));
  ASSERT_EQ(delegate.errors.size(), 1u);
  EXPECT_EQ(delegate.errors[0].code, platform::kWebErrorCannotFindHost);
  EXPECT_EQ(delegate.errors[0].failingURL, "http://no-such-host.invalid/");
  EXPECT_FALSE(view->isLoading());
}

TEST_F(WebViewTest, StopDuringASlowLoadFailsItAsCancelled) {
  TestHttpServer server([](const testsupport::TestHttpRequest&) {
    TestHttpResponse withheld;
    // The answer is held back, so the load can't finish by itself before it is stopped.
    withheld.withhold = true;
    return withheld;
  });
  load(server.url("/slow"));
  // Waits until the request has reached the server, so that the stop meets a load in progress and
  // not one still to be sent.
  ASSERT_TRUE(runUntil([&] { return !server.requests().empty(); }));
  view->stopLoading();
  // Loading is over as soon as stopLoading returns; the delegate's failure is only waited for
  // afterwards.
  EXPECT_FALSE(view->isLoading());
  ASSERT_TRUE(waitForEnds(1));
  // Nothing else arrives for the stopped load; the view loads the next page normally.
  TestHttpServer other(sitePaths({{"/", page("After")}}));
  ASSERT_TRUE(loadAndWait(other.url("/")));
  // Checked after the second page has loaded, so a late second failure for the stopped load would
  // make this 2.
  EXPECT_EQ(delegate.failures, 1);
  EXPECT_EQ(delegate.errors[0].code, platform::kWebErrorCancelled);
  EXPECT_EQ(view->title(), "After");
}

TEST_F(WebViewTest, ARequestGoesOutWithItsMethodHeadersAndBody) {
  TestHttpServer server(sitePaths({{"/form", page("Sent")}}));
  platform::URLRequest request;
  request.url = server.url("/form");
  request.method = "POST";
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Tandor", "yes"}};
  // The escapes must arrive as written: a body decoded or encoded again on the way would no longer
  // match.
  request.body = "a=1&b=%22two%22";
  view->loadRequest(request);
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(delegate.finishes, 1);
  // Exactly one request, so the form was not posted twice or followed by a second fetch of the
  // page.
  ASSERT_EQ(server.requests().size(), 1u);
  const testsupport::TestHttpRequest received = server.requests()[0];
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.body, "a=1&b=%22two%22");
  EXPECT_EQ(received.header("X-Tandor"), "yes");
  EXPECT_EQ(received.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(view->title(), "Sent");
}

// A redirect is asked about like any navigation; NO ends the load that it belongs to.
TEST_F(WebViewTest, ARefusedRedirectEndsTheLoadAndKeepsThePage) {
  TestHttpServer server(sitePaths({{"/start", page("Start")},
                                   {"/moved", {302, {{"Location", "/elsewhere"}}, ""}},
                                   {"/elsewhere", page("Elsewhere")}}));
  ASSERT_TRUE(loadAndWait(server.url("/start")));
  // Drops the record of /start, so that the wait for one end and the list of calls below cover
  // /moved alone.
  delegate.forget();
  // Refuses only the redirect's target; /moved itself is allowed, so the load starts before it is
  // refused.
  delegate.decide = [](const platform::URLRequest& r, platform::NavigationType) {
    return r.url.find("/elsewhere") == std::string::npos;
  };
  load(server.url("/moved"));
  ASSERT_TRUE(waitForEnds(1));
  // There is one start for both addresses, as the redirect belongs to the same load, and the
  // failure names the refused target instead of /moved.
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should 5 " + server.url("/moved"), "start",
                                                      "should 5 " + server.url("/elsewhere"),
                                                      "fail -999 " + server.url("/elsewhere")}));
  EXPECT_FALSE(view->isLoading());
  EXPECT_EQ(view->title(), "Start");
  for (const auto& r : server.requests()) EXPECT_NE(r.target, "/elsewhere");
}

TEST_F(WebViewTest, BackAndForwardAcrossThreePagesThenReload) {
  std::atomic<int> reloads = 0;  // counted on the server's thread
  TestHttpServer server([&](const testsupport::TestHttpRequest& r) {
    // Counts every request for /2, the first visit included, not just the reloads.
    if (r.target == "/2") ++reloads;
    return sitePaths({{"/1", page("One")}, {"/2", page("Two")}, {"/3", page("Three")}})(r);
  });
  EXPECT_FALSE(view->canGoBack());
  for (const char* path : {"/1", "/2", "/3"}) ASSERT_TRUE(loadAndWait(server.url(path)));
  EXPECT_TRUE(view->canGoBack());
  EXPECT_FALSE(view->canGoForward());

  // The waits below count on from here, one more end for each step: two back, one forward, one
  // reload.
  int ends = delegate.ends();
  view->goBack();
  ASSERT_TRUE(waitForEnds(ends + 1));
  EXPECT_EQ(view->title(), "Two");
  EXPECT_TRUE(view->canGoForward());
  view->goBack();
  ASSERT_TRUE(waitForEnds(ends + 2)) << ::testing::PrintToString(delegate.calls);
  EXPECT_EQ(view->title(), "One");
  EXPECT_FALSE(view->canGoBack());
  view->goForward();
  ASSERT_TRUE(waitForEnds(ends + 3));
  EXPECT_EQ(view->title(), "Two");
  EXPECT_EQ(view->request().url, server.url("/2"));

  // Taken just before the reload, since the moves through the history may or may not have asked
  // the server for /2 again.
  int requestsBefore = reloads.load();
  view->reload();
  ASSERT_TRUE(waitForEnds(ends + 4));
  EXPECT_EQ(delegate.failures, 0);
  EXPECT_EQ(reloads.load(), requestsBefore + 1);
  EXPECT_EQ(view->title(), "Two");
  // A reload keeps the place in the history: /2 still has /1 behind it and /3 ahead.
  EXPECT_TRUE(view->canGoBack());
  EXPECT_TRUE(view->canGoForward());
}

// The end of a load is reported before the engine has told the history after it: a delegate
// that asks about going back and forward as it hears of the end still gets that load's answer.
TEST_F(WebViewTest, ADelegateHearingOfALoadsEndSeesTheHistoryAfterIt) {
  TestHttpServer server(sitePaths({{"/1", page("One")}, {"/2", page("Two")}, {"/3", page("Three")}}));
  struct : testsupport::RecordingWebViewDelegate {
    std::vector<std::string> seen;
    void webViewDidFinishLoad(platform::WebView& v) override {
      // Asks from inside the callback, the moment under test; asking after the wait would give the
      // history time to catch up.
      seen.push_back(std::string(v.canGoBack() ? "back" : "-") + " " + (v.canGoForward() ? "forward" : "-"));
      RecordingWebViewDelegate::webViewDidFinishLoad(v);
    }
  } watcher;
  view->setDelegate(&watcher);
  // Notes the number of ends before acting and waits for it to grow, so an earlier load's end
  // can't be taken for this one's.
  auto step = [&](const std::function<void()>& act) {
    int ends = watcher.ends();
    act();
    return runUntil([&] { return watcher.ends() > ends; });
  };
  for (const char* path : {"/1", "/2", "/3"}) ASSERT_TRUE(step([&] { load(server.url(path)); }));
  ASSERT_TRUE(step([&] { view->goBack(); }));
  ASSERT_TRUE(step([&] { view->goBack(); }));
  ASSERT_TRUE(step([&] { view->goForward(); }));
  // In order: /1, /2 and /3 loaded, back to /2, back to /1, forward to /2. Only the first page has
  // nothing behind it, and "forward" appears once a step back has been made.
  EXPECT_EQ(watcher.seen,
            (std::vector<std::string>{"- -", "back -", "back -", "back forward", "- forward", "back forward"}));
  EXPECT_EQ(watcher.failures, 0);
}

TEST_F(WebViewTest, HtmlStringWithABaseAddressIsThatAddressesPage) {
  TestHttpServer server(sitePaths({}));
  // The link is relative, and the base's closing slash matters: "next" becomes /base/next, where a
  // base of /base would give /next.
  view->loadHTMLString("<title>Local</title><a id=next href='next'>next</a>", server.url("/base/"));
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(delegate.finishes, 1);
  EXPECT_EQ(eval("location.href"), server.url("/base/"));
  EXPECT_EQ(eval("document.getElementById('next').href"), server.url("/base/next"));
  EXPECT_EQ(view->title(), "Local");
  EXPECT_TRUE(server.requests().empty());  // the HTML came from the program, not the server
}

TEST_F(WebViewTest, HtmlStringWithoutABaseAddressIsAboutBlank) {
  view->loadHTMLString("<title>Plain</title><p id=p>text</p>", "");
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(delegate.finishes, 1);
  EXPECT_EQ(eval("location.href"), "about:blank");
  EXPECT_EQ(eval("document.getElementById('p').textContent"), "text");
  EXPECT_EQ(view->request().url, "about:blank");
}

// A result that is not a string comes back as "", as do errors, so a caller can't tell them apart.
// A script that wants a number or a boolean has to convert it: 1 + 1 gives "", String(1 + 1) would
// give "2".
TEST_F(WebViewTest, ScriptsAnswerOnlyStrings) {
  view->loadHTMLString("<title>t</title>", "");
  ASSERT_TRUE(waitForEnds(1));
  struct Case {
    const char* script;
    const char* answer;
  };
  for (const Case& c : std::vector<Case>{{"'text'", "text"},
                                         {"undefined", ""},
                                         {"null", ""},
                                         {"1 + 1", ""},
                                         {"({a: 1})", ""},
                                         {"throw new Error('no')", ""},
                                         {"syntax error here", ""},
                                         {"var kept = 'v'; kept", "v"}}) {
    EXPECT_EQ(eval(c.script), c.answer) << c.script;
  }
}

TEST_F(WebViewTest, AHungScriptGivesNothingAfterItsTimeOutAndThePageStaysUsable) {
  view->loadHTMLString("<title>busy</title>", "");
  ASSERT_TRUE(waitForEnds(1));
  // Kept short because the endless loop below uses up the whole limit.
  view->setScriptTimeout(0.5);
  EXPECT_EQ(eval("while (true) {}"), "");
  // Raised again so that the next script is not cut off by the short limit; its answer shows that
  // the loop no longer holds up the page.
  view->setScriptTimeout(5);
  EXPECT_EQ(eval("'still ' + 'here'"), "still here");
  EXPECT_EQ(view->title(), "busy");
}

TEST_F(WebViewTest, TheUserAgentIsWhatTheServerAndTheDelegateSee) {
  TestHttpServer server(sitePaths({{"/", page("UA")}}));
  // Set before the load, so that the first request already carries it.
  view->setUserAgent("TandorTest/1.0 (loopback)");
  ASSERT_TRUE(loadAndWait(server.url("/")));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].header("User-Agent"), "TandorTest/1.0 (loopback)");
  ASSERT_FALSE(delegate.asked.empty());
  EXPECT_EQ(delegate.asked[0].header("User-Agent"), "TandorTest/1.0 (loopback)");
  EXPECT_EQ(eval("navigator.userAgent"), "TandorTest/1.0 (loopback)");
}

TEST_F(WebViewTest, APageWithoutAUserAgentOfItsOwnShowsTheEnginesToTheDelegate) {
  TestHttpServer server(sitePaths({{"/", page("UA")}}));
  // The engine's agent is known once the engine has told its version, soon after its start.
  ASSERT_TRUE(waitForEngine());
  ASSERT_TRUE(loadAndWait(server.url("/")));
  ASSERT_FALSE(delegate.asked.empty());
  auto agent = delegate.asked[0].header("User-Agent");
  ASSERT_TRUE(agent.has_value());
  // Compares with what the server received instead of a fixed text, as the agent changes with the
  // engine's version.
  EXPECT_EQ(*agent, server.requests().at(0).header("User-Agent"));
}

}  // namespace
}  // namespace webtests

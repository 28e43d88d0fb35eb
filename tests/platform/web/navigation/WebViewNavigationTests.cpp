#include <algorithm>
#include <filesystem>

#include "platform/foundation/AppFolders.h"
#include "platform/net/CookieStore.h"
#include "platform/ui/Window.h"
#include "tests/platform/web/WebViewFixture.h"

namespace webtests {
namespace {

using platform::NavigationType;
using testsupport::TestHttpResponse;
using testsupport::TestHttpServer;

// A page whose elements sit at known places, for clicks at view coordinates.
const std::string kLinks =
    "<style>body{margin:0} a{display:block;height:40px}</style>"
    "<a id=two href='/two'>two</a>"
    "<a id=mail href='mailto:someone@example.test'>mail</a>"
    "<a id=blank target=_blank href='/blank'>blank</a>"
    "<a id=zip href='/f.zip'>zip</a>"
    "<a id=pdf href='/f.pdf'>pdf</a>"
    "<a id=marked download href='/f.bin'>marked</a>"
    "<a id=named-download download='kept name.bin' href='/g.bin' "
    "style='position:absolute;left:250px;top:0;width:100px'>named download</a>"
    "<a id=server-named download='page name.bin' href='/h.bin' "
    "style='position:absolute;left:250px;top:40px;width:100px'>server-named download</a>"
    "<a id=named target=other href='/two'>named</a>"
    "<form method=post action='/posted'><input name=q value='v w'></form>";

class NavigationTest : public WebViewTest {
 protected:
  void SetUp() override {
    WebViewTest::SetUp();
    server = std::make_unique<TestHttpServer>(sitePaths({
        {"/one", page("One", kLinks)},
        {"/two", page("Two")},
        {"/posted", page("Posted")},
        {"/script", page("Script")},
        {"/leaves-while-parsing", page("Leaving", "<script>location.href = 'vantor://vantor.test/parsing'</script>")},
        {"/leaves-after-load", page("Leaving",
                                    "<script>addEventListener('load', () => setTimeout(() => "
                                    "{ location.href = 'vantor://vantor.test/loaded'; }, 0))</script>")},
        {"/f.zip",
         {200,
          {{"Content-Type", "application/zip"}, {"Content-Disposition", "attachment; filename=f.zip"}},
          "PK\x03\x04"}},
        {"/f.pdf", {200, {{"Content-Type", "application/pdf"}}, "%PDF-1.4"}},
        {"/f.bin", {200, {{"Content-Type", "application/octet-stream"}}, "bytes"}},
        {"/h.bin",
         {200,
          {{"Content-Type", "application/octet-stream"},
           {"Content-Disposition", "attachment; filename=\"server name.bin\""}},
          "bytes"}},
    }));
    ASSERT_TRUE(loadAndWait(server->url("/one")));
    delegate.forget();
  }

  // Clicks the middle of the element with `id`, as the screen's window would.
  void click(const std::string& id) {
    std::string box =
        eval("(() => { const r = document.getElementById('" + id +
             "').getBoundingClientRect(); return (r.left + r.width / 2) + ',' + (r.top + r.height / 2); })()");
    auto comma = box.find(',');
    ASSERT_NE(comma, std::string::npos) << id;
    platform::Point p{std::stod(box.substr(0, comma)), std::stod(box.substr(comma + 1))};
    view->dispatchMouse(platform::MouseAction::Pressed, p);
    view->dispatchMouse(platform::MouseAction::Released, p);
  }

  bool requested(const std::string& path) const {
    for (const auto& r : server->requests()) {
      if (r.target == path) return true;
    }
    return false;
  }

  std::unique_ptr<TestHttpServer> server;
};

TEST_F(NavigationTest, ATypedLoadIsAskedAboutAsOther) {
  ASSERT_TRUE(loadAndWait(server->url("/two")));
  ASSERT_EQ(delegate.asked.size(), 1u);
  EXPECT_EQ(delegate.calls.front(), "should 5 " + server->url("/two"));
  EXPECT_EQ(delegate.asked[0].mainDocumentURL, server->url("/two"));
}

TEST_F(NavigationTest, TheLastLoadAskedForShowsAndTheOneItOvertookFailsAsCancelled) {
  // A new cookie makes the first load wait for it to reach the engine; the second, asked at
  // once, has nothing to wait for. The engine may still ask for the first page after the second
  // was sent: that request is not the second load's, which is asked about and shown once.
  platform::Cookie cookie;
  cookie.name = "waits";
  cookie.value = "1";
  cookie.domain = "127.0.0.1";
  platform::CookieStore::shared().setCookie(cookie);
  load(server->url("/posted"));
  load(server->url("/two"));
  ASSERT_TRUE(waitForEnds(2));
  EXPECT_EQ(delegate.calls,
            (std::vector<std::string>{"should 5 " + server->url("/posted"), "should 5 " + server->url("/two"), "start",
                                      "fail -999 " + server->url("/posted"), "start", "finish"}));
  EXPECT_EQ(eval("document.title"), "Two");
  EXPECT_EQ(view->request().url, server->url("/two"));
  EXPECT_FALSE(requested("/posted"));
  platform::CookieStore::shared().deleteCookie(cookie);
}

TEST_F(NavigationTest, EachWayAPageNavigatesIsAskedAboutWithItsType) {
  struct Case {
    const char* name;
    std::function<void()> act;
    std::string path;
    NavigationType type;
    std::string method;
  };
  std::vector<Case> cases = {
      {"link click", [this] { click("two"); }, "/two", NavigationType::LinkClicked, "GET"},
      // A named window is the delegate's business (the browser keeps tabs by name).
      {"link to a named window", [this] { click("named"); }, "/two", NavigationType::LinkClicked, "GET"},
      {"form post", [this] { eval("document.forms[0].submit()"); }, "/posted", NavigationType::Other, "POST"},
      {"script", [this] { eval("location.href = '/script'"); }, "/script", NavigationType::Other, "GET"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (view->request().url != server->url("/one")) {
      ASSERT_TRUE(loadAndWait(server->url("/one")));
    }
    delegate.asked.clear();
    delegate.calls.clear();
    int ends = delegate.ends();
    c.act();
    ASSERT_TRUE(waitForEnds(ends + 1));
    ASSERT_EQ(delegate.calls.size(), 3u) << ::testing::PrintToString(delegate.calls);
    EXPECT_EQ(delegate.calls[0], "should " + std::to_string(static_cast<int>(c.type)) + " " + server->url(c.path));
    EXPECT_EQ(delegate.calls[1], "start");
    EXPECT_EQ(delegate.calls[2], "finish");
    EXPECT_EQ(delegate.asked[0].method, c.method);
    EXPECT_TRUE(delegate.asked[0].header("User-Agent").has_value());
  }
  ASSERT_TRUE(requested("/posted"));
  for (const auto& r : server->requests()) {
    if (r.target == "/posted") {
      EXPECT_EQ(r.body, "q=v+w");
    }
  }
}

TEST_F(NavigationTest, NoKeepsThePageAsItIs) {
  delegate.decide = [](const platform::URLRequest&, NavigationType) { return false; };
  for (auto act : std::vector<std::function<void()>>{[&] { click("two"); }, [&] { eval("location.href = '/script'"); },
                                                     [&] { load(server->url("/two")); }}) {
    act();
    // The refused navigation is over once a script that runs after it sees the old page.
    ASSERT_TRUE(runUntil([&] { return !delegate.asked.empty() && eval("document.title") == "One"; }));
  }
  EXPECT_EQ(delegate.asked.size(), 3u);
  EXPECT_EQ(delegate.starts, 0);
  EXPECT_EQ(delegate.ends(), 0);
  EXPECT_FALSE(view->isLoading());
  EXPECT_EQ(view->request().url, server->url("/one"));
  EXPECT_FALSE(requested("/two"));
  EXPECT_FALSE(requested("/script"));
  // And the page still works as before.
  delegate.decide = nullptr;
  ASSERT_TRUE(loadAndWait(server->url("/two")));
  EXPECT_EQ(view->title(), "Two");
}

// The delegate may run scripts in the page while it decides about a link, as the browser does to
// find the link's target window.
TEST_F(NavigationTest, ScriptsRunInThePageWhileALinkIsDecided) {
  std::string seen;
  delegate.decide = [&](const platform::URLRequest&, NavigationType) {
    seen = view->stringByEvaluatingJavaScriptFromString("document.getElementById('two').textContent");
    return true;
  };
  view->setScriptTimeout(2);
  click("two");
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(seen, "two");
  EXPECT_EQ(view->title(), "Two");
}

TEST_F(NavigationTest, PopUpsAskForANewWindowAndOpenNone) {
  eval("window.open('/two', 'w')");
  click("blank");
  ASSERT_TRUE(runUntil([&] { return delegate.asked.size() >= 2; }));
  EXPECT_EQ(delegate.calls,
            (std::vector<std::string>{"window 5 " + server->url("/two"), "window 5 " + server->url("/blank")}));
  EXPECT_TRUE(delegate.asked[0].opensNewWindow);
  EXPECT_EQ(delegate.asked[0].mainDocumentURL, server->url("/one"));
  EXPECT_EQ(view->title(), "One");
  EXPECT_EQ(delegate.starts, 0);
  EXPECT_FALSE(requested("/two"));
  EXPECT_FALSE(requested("/blank"));
}

TEST_F(NavigationTest, AMailLinkIsAskedAboutAndLoadsNothing) {
  delegate.decide = [](const platform::URLRequest& r, NavigationType) { return r.url.rfind("mailto:", 0) != 0; };
  click("mail");
  ASSERT_TRUE(runUntil([&] { return !delegate.asked.empty(); }));
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should 0 mailto:someone@example.test"}));
  EXPECT_EQ(eval("document.title"), "One");
  EXPECT_EQ(delegate.starts, 0);
  EXPECT_FALSE(view->isLoading());
}

TEST_F(NavigationTest, ATouchOnThePageInAWindowIsItsMouseAndTheKeysThenGoToIt) {
  auto window = std::make_shared<platform::Window>(platform::Rect{0, 0, 400, 300});
  window->makeKeyAndVisible();
  window->addSubview(view);
  // The first link fills the page's top 40 points: a touch there follows it, as a click would.
  window->touchBegan(0, {100, 20});
  window->touchEnded(0);
  EXPECT_TRUE(view->isFirstResponder());
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(delegate.calls.front(), "should 0 " + server->url("/two"));  // a link click
  EXPECT_EQ(eval("document.title"), "Two");

  // Back on the first page, the form's field is given the focus; what is typed goes into it and
  // Return submits the form.
  delegate.forget();
  ASSERT_TRUE(loadAndWait(server->url("/one")));
  eval("document.querySelector('input').value = ''; document.querySelector('input').focus(); ''");
  view->typeText("x");
  view->typeText("yz");
  view->keyDown("Enter", {});
  ASSERT_TRUE(runUntil([&] { return requested("/posted"); }));
  EXPECT_EQ(server->requests().back().body, "q=xyz");
  view->removeFromSuperview();
}

TEST_F(NavigationTest, TheWheelScrollsThePageAndTheScrollViewFollows) {
  ASSERT_TRUE(loadAndWait(server->url("/one")));
  eval("document.body.style.height = '3000px'; ''");
  view->wheel({100, 100}, 0, 240);
  ASSERT_TRUE(runUntil([&] { return view->scrollView().contentOffset().y > 0; }));
  EXPECT_EQ(eval("String(window.scrollY > 0)"), "true");
}

TEST_F(NavigationTest, AnAllowedAddressTheEngineCannotLoadFailsAsOneThatCannotBeShown) {
  eval("location.href = 'vantor://vantor.test/page'");
  ASSERT_TRUE(waitForEnds(1));
  EXPECT_EQ(delegate.calls,
            (std::vector<std::string>{"should 5 vantor://vantor.test/page", "fail 101 vantor://vantor.test/page"}));
  EXPECT_EQ(view->title(), "One");
}

TEST_F(NavigationTest, EveryAddressOfAnotherSchemeThatAPageLeavesForIsAskedAbout) {
  // A new view's page gets its first document before its own process has taken anything that
  // the view set up, unless the view waits for it: such a page's script navigation would go
  // unreported, and its document would miss the view's page script. A page of another site is
  // shown by a process of its own too.
  struct Case {
    const char* name;
    bool newView;
    std::string url;
    const char* leavesFor;
  };
  std::string otherSite = "http://localhost:" + std::to_string(server->port());
  std::vector<Case> cases = {
      {"new view, while parsing", true, server->url("/leaves-while-parsing"), "vantor://vantor.test/parsing"},
      {"new view, after load", true, server->url("/leaves-after-load"), "vantor://vantor.test/loaded"},
      {"another site, while parsing", false, otherSite + "/leaves-while-parsing", "vantor://vantor.test/parsing"},
      {"another site, after load", false, otherSite + "/leaves-after-load", "vantor://vantor.test/loaded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::RecordingWebViewDelegate recorder;
    recorder.decide = [](const platform::URLRequest& r, NavigationType) { return r.url.starts_with("http"); };
    auto shown = c.newView ? std::make_shared<platform::WebView>(platform::Rect{0, 0, 400, 300}) : view;
    if (!c.newView) {
      ASSERT_TRUE(loadAndWait(server->url("/one")));
    }
    shown->setDelegate(&recorder);
    platform::URLRequest request;
    request.url = c.url;
    shown->loadRequest(request);
    std::string asked = std::string("should 5 ") + c.leavesFor;
    ASSERT_TRUE(runUntil([&] { return std::ranges::count(recorder.calls, asked) > 0; }))
        << ::testing::PrintToString(recorder.calls);
    EXPECT_EQ(std::ranges::count(recorder.calls, asked), 1);
    // The page script replaced window.open.
    EXPECT_EQ(shown->stringByEvaluatingJavaScriptFromString("String(String(window.open).includes('tandorWindowOpen'))"),
              "true");
    EXPECT_TRUE(runUntil([&] { return !shown->isLoading(); }));
    shown->setDelegate(&delegate);
  }
}

TEST_F(NavigationTest, AnswersThatAreNotPagesInterruptTheLoadAndAreNotSaved) {
  for (const char* id : {"zip", "pdf"}) {
    SCOPED_TRACE(id);
    int ends = delegate.ends();
    click(id);
    ASSERT_TRUE(waitForEnds(ends + 1));
    ASSERT_FALSE(delegate.errors.empty());
    EXPECT_EQ(delegate.errors.back().code, platform::kWebErrorFrameLoadInterrupted);
    EXPECT_EQ(delegate.errors.back().failingURL, server->url(std::string("/f.") + id));
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->title(), "One");
  }
  for (const auto& folder :
       {platform::AppFolders::home(), std::filesystem::path(getenv("HOME") ? getenv("HOME") : "/") / "Downloads"}) {
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::string name = it->path().filename().string();
      EXPECT_TRUE(name.find("f.zip") == std::string::npos && name.find("f.pdf") == std::string::npos) << it->path();
    }
  }
}

// A link the page marks as a download goes to the delegate's download intake once, under the
// name the link gives when it gives one (the server's name, where it names the file, comes
// first), and the view stays on its page: the address is not a page the view goes to.
TEST_F(NavigationTest, ALinkMarkedAsADownloadIsHandedOverOnceAndTheViewStaysOnItsPage) {
  click("marked");
  const std::string file = server->url("/f.bin");
  ASSERT_TRUE(runUntil([&] { return std::count(delegate.calls.begin(), delegate.calls.end(), "download " + file); }));
  // Whatever the engine does with the address after the click has come and gone.
  ASSERT_TRUE(loadAndWait(server->url("/two")));
  EXPECT_EQ(std::count(delegate.calls.begin(), delegate.calls.end(), "download " + file), 1)
      << ::testing::PrintToString(delegate.calls);
  for (const auto& call : delegate.calls) {
    EXPECT_FALSE(call.starts_with("should") && call.ends_with(file)) << ::testing::PrintToString(delegate.calls);
  }
  ASSERT_TRUE(loadAndWait(server->url("/one")));
  click("named-download");
  const std::string named = "download " + server->url("/g.bin") + " as kept name.bin";
  EXPECT_TRUE(runUntil([&] { return std::count(delegate.calls.begin(), delegate.calls.end(), named); }))
      << ::testing::PrintToString(delegate.calls);
  ASSERT_TRUE(loadAndWait(server->url("/one")));
  click("server-named");
  const std::string serverNamed = "download " + server->url("/h.bin") + " as server name.bin";
  EXPECT_TRUE(runUntil([&] { return std::count(delegate.calls.begin(), delegate.calls.end(), serverNamed); }))
      << ::testing::PrintToString(delegate.calls);
}

TEST_F(NavigationTest, AServerWithASelfSignedCertificateIsNotTrusted) {
  TestHttpServer secure(sitePaths({{"/", page("Secure")}}), "127.0.0.1", 0, TestHttpServer::Security::SelfSignedTls);
  load(secure.url("/"));
  ASSERT_TRUE(waitForEnds(1));
  ASSERT_EQ(delegate.errors.size(), 1u);
  EXPECT_EQ(delegate.errors[0].code, platform::kWebErrorServerCertificateUntrusted);
  EXPECT_EQ(delegate.errors[0].failingURL, secure.url("/"));
}

}  // namespace
}  // namespace webtests

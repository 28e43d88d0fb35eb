#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/foundation/AppFolders.h"
#include "platform/net/CookieStore.h"
#include "platform/web/WebEngine.h"
#include "tests/platform/web/WebViewFixture.h"

namespace webtests {
namespace {

using platform::CookieStore;
using testsupport::TestHttpResponse;
using testsupport::TestHttpServer;

class CookieTest : public WebViewTest {
 protected:
  void SetUp() override {
    WebViewTest::SetUp();
    CookieStore::shared().deleteAllCookies();
  }
  std::optional<platform::Cookie> stored(const std::string& name) const {
    for (const auto& c : CookieStore::shared().cookies()) {
      if (c.name == name) return c;
    }
    return std::nullopt;
  }
};

TEST_F(CookieTest, CookiesThatThePageSetsReachTheStore) {
  TestHttpServer server(
      sitePaths({{"/", html("<title>c</title>", {{"Set-Cookie", "header=1; Path=/"},
                                                 {"Set-Cookie", "lasting=2; Max-Age=3600; Path=/"}})}}));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  ASSERT_TRUE(runUntil([&] { return stored("header") && stored("lasting"); }));
  EXPECT_EQ(stored("header")->value, "1");
  EXPECT_EQ(stored("header")->domain, "127.0.0.1");
  EXPECT_TRUE(stored("header")->isSessionOnly());
  ASSERT_TRUE(stored("lasting")->expiresDate.has_value());

  eval("document.cookie = 'script=3; path=/'");
  ASSERT_TRUE(runUntil([&] { return stored("script").has_value(); }));
  EXPECT_EQ(stored("script")->value, "3");

  // A cookie the page deletes leaves the store too.
  eval("document.cookie = 'script=; expires=Thu, 01 Jan 1970 00:00:00 GMT; path=/'");
  ASSERT_TRUE(runUntil([&] { return !stored("script").has_value(); }));
  EXPECT_TRUE(stored("header").has_value());
}

TEST_F(CookieTest, CookiesInTheStoreGoOutWithThePagesRequests) {
  TestHttpServer server(sitePaths({{"/", page("one")}, {"/next", page("next")}}));
  platform::Cookie ck;
  ck.name = "ck";
  ck.value = "from-store";
  ck.domain = "127.0.0.1";
  CookieStore::shared().setCookie(ck);
  ASSERT_TRUE(loadAndWait(server.url("/")));
  EXPECT_EQ(server.requests().back().header("Cookie"), "ck=from-store");
  EXPECT_EQ(eval("document.cookie"), "ck=from-store");

  CookieStore::shared().deleteCookie(ck);
  ASSERT_TRUE(loadAndWait(server.url("/next")));
  EXPECT_FALSE(server.requests().back().header("Cookie").has_value());
  EXPECT_EQ(eval("document.cookie"), "");
}

TEST_F(CookieTest, CookiesThatScriptsSetOrDeleteLaterReachTheStoreWithoutAnyCallIn) {
  // A login by fetch, then a script's own cookie, then a logout by script: the test never runs a
  // script itself, so only the engine's own news can carry the cookies. The page asks the server
  // for its next step, which the test gives once the store holds what the step before made, so
  // that on a slow machine no step undoes a cookie before the store could have seen it.
  std::atomic<int> step{0};
  auto site = sitePaths({
      {"/", page("app",
                 "<script>"
                 "let done = 0;"
                 "function next() {"
                 "  fetch('/step').then(r => r.text()).then(s => {"
                 "    if (s >= '1' && done < 1) { document.cookie = 'pref=dark; max-age=3600; path=/'; done = 1; }"
                 "    if (s === '2' && done < 2) { document.cookie = 'session=; max-age=0; path=/'; done = 2; }"
                 "  }).catch(() => {}).then(() => { if (done < 2) setTimeout(next, 50); });"
                 "}"
                 "fetch('/login').then(next);"
                 "</script>")},
      {"/login", {200, {{"Content-Type", "text/plain"}, {"Set-Cookie", "session=abc; Max-Age=3600; Path=/"}}, "ok"}},
  });
  TestHttpServer server([&](const testsupport::TestHttpRequest& request) {
    if (request.target == "/step") return TestHttpResponse{200, {{"Content-Type", "text/plain"}}, std::to_string(step)};
    return site(request);
  });
  ASSERT_TRUE(loadAndWait(server.url("/")));
  ASSERT_TRUE(runUntil([&] { return stored("session").has_value(); }));
  EXPECT_EQ(stored("session")->value, "abc");
  step = 1;
  ASSERT_TRUE(runUntil([&] { return stored("pref").has_value(); }));
  EXPECT_EQ(stored("pref")->value, "dark");
  step = 2;
  ASSERT_TRUE(runUntil([&] { return !stored("session").has_value(); }));
  EXPECT_TRUE(stored("pref").has_value());
}

// The engine is never asked for its cookies now and then: each way a script writes a cookie
// reaches the store through the page's own report, a frame's script and the asynchronous cookie
// store among them.
TEST_F(CookieTest, EveryWayAScriptWritesACookieReachesTheStore) {
  TestHttpServer server(sitePaths({
      {"/", page("top", "<iframe src='/inner'></iframe>")},
      {"/inner", page("inner", "<script>document.cookie = 'framed=1; max-age=3600; path=/';</script>")},
  }));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  struct Case {
    const char* how;
    std::string script;  // empty: written by the frame's own script as it loaded
    std::string name;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"a frame's document.cookie", "", "framed", true},
      {"cookieStore.set", "cookieStore.set({name: 'async', value: '2', expires: Date.now() + 3600000}); ''", "async",
       true},
      {"cookieStore.delete", "cookieStore.delete('async'); ''", "async", false},
      {"document.cookie deleting", "document.cookie = 'framed=; max-age=0; path=/'; ''", "framed", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    if (!c.script.empty()) eval(c.script);
    EXPECT_TRUE(runUntil([&] { return stored(c.name).has_value() == c.kept; }));
  }
}

// A page that writes a cookie every few milliseconds, beside a store of many cookies (each read
// of the engine's jar then takes longer than the page waits between writes), still has its cookie
// reach the store while it goes on writing.
TEST_F(CookieTest, ACookieOfAPageThatWritesWithoutPauseReachesTheStore) {
  for (int i = 0; i < 1000; ++i) {
    platform::Cookie c;
    c.name = "c" + std::to_string(i);
    c.value = std::string(40, 'v');
    c.domain = ".site" + std::to_string(i / 100) + ".example";
    c.expiresDate = platform::Clock::wallSeconds() + 3600;
    CookieStore::shared().setCookie(c);
  }
  TestHttpServer server(sitePaths({{"/", page("w",
                                              "<script>let n = 0; setInterval(() => {"
                                              " document.cookie = 'written=' + (++n) + '; path=/'; }, 2);"
                                              "</script>")}}));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  EXPECT_TRUE(runUntil([&] { return stored("written").has_value(); }));
}

// A cookie that comes with an answer that brings no document (no content, a download, a
// connection cut before the page) reaches the store, though such a load's end reads nothing.
TEST_F(CookieTest, ACookieFromAnAnswerThatBringsNoDocumentReachesTheStore) {
  auto withCookie = [](testsupport::TestHttpResponse response, const std::string& name) {
    response.headers.emplace_back("Set-Cookie", name + "=1; Max-Age=3600; Path=/");
    return response;
  };
  testsupport::TestHttpResponse cut = page("cut", std::string(4000, 'x'));
  cut.cutAfterBodyBytes = 10;
  TestHttpServer server(sitePaths({
      {"/empty", withCookie({204, {}, ""}, "empty")},
      {"/file", withCookie({200, {{"Content-Type", "application/octet-stream"}}, "bytes"}, "file")},
      {"/cut", withCookie(cut, "cut")},
  }));
  for (const char* name : {"empty", "file", "cut"}) {
    SCOPED_TRACE(name);
    const int ends = delegate.ends();
    load(server.url(std::string("/") + name));
    ASSERT_TRUE(waitForEnds(ends + 1));
    EXPECT_TRUE(runUntil([&] { return stored(name).has_value(); }));
  }
}

// A cookie that a script writes just before the engine ends (as it does at the program's quit)
// is in the store once the engine has ended.
TEST_F(CookieTest, ACookieWrittenJustBeforeTheEngineEndsIsKept) {
  TestHttpServer server(sitePaths({{"/", page("p")}}));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  eval("document.cookie = 'last=kept; max-age=3600; path=/'");
  platform::WebEngine::shared().endProcess();
  ASSERT_TRUE(stored("last").has_value());
  EXPECT_EQ(stored("last")->value, "kept");
}

TEST_F(CookieTest, ACookieTheStoreGetsWhileAPageIsShownGoesWithItsNextRequest) {
  TestHttpServer server(sitePaths({{"/", page("shown")}, {"/probe", {200, {{"Content-Type", "text/plain"}}, "p"}}}));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  platform::Cookie ck;
  ck.name = "ck";
  ck.value = "planted";
  ck.domain = "127.0.0.1";
  CookieStore::shared().setCookie(ck);
  ASSERT_TRUE(runUntil([&] {
    eval("fetch('/probe'); ''");
    for (const auto& r : server.requests()) {
      if (r.target == "/probe" && r.header("Cookie").value_or("").find("ck=planted") != std::string::npos) return true;
    }
    return false;
  }));
}

// Off the record (private browsing) a page's cookies live in memory only: the store has them and
// the page's requests send them, but neither the cookie file nor the engine's own profile on disk
// holds them; deleting every cookie still empties the file. Back on the record, the page shown
// is loaded again in an engine that keeps its cookies as before, and the store writes again.
TEST_F(CookieTest, OffTheRecordThePagesCookiesNeverReachTheDisk) {
  auto& engine = platform::WebEngine::shared();
  struct BackOnTheRecord {
    ~BackOnTheRecord() { platform::WebEngine::shared().setOffTheRecord(false); }
  } backOnTheRecord;
  TestHttpServer server(
      sitePaths({{"/", html("<title>p</title>", {{"Set-Cookie", "secret=private-value; Max-Age=3600; Path=/"}})},
                 {"/next", html("<title>n</title>", {{"Set-Cookie", "later=on-record; Max-Age=3600; Path=/"}})}}));
  const auto file = platform::AppFolders::library() / "Cookies.plist";
  auto fileText = [&] {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto engineKeepsCookiesOnDisk = [] {
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(platform::AppFolders::caches(), error), end; it != end;
         it.increment(error)) {
      if (it->path().filename() == "Cookies") return true;
    }
    return false;
  };
  platform::Cookie before;
  before.name = "before";
  before.value = "kept-from-before";
  before.domain = "127.0.0.1";
  before.expiresDate = platform::Clock::wallSeconds() + 3600;
  CookieStore::shared().setCookie(before);
  ASSERT_TRUE(CookieStore::shared().flush());
  ASSERT_NE(fileText().find("kept-from-before"), std::string::npos);

  engine.setOffTheRecord(true);
  ASSERT_TRUE(loadAndWait(server.url("/")));
  ASSERT_TRUE(runUntil([&] { return stored("secret").has_value(); }));
  ASSERT_TRUE(loadAndWait(server.url("/next")));
  EXPECT_NE(server.requests().back().header("Cookie").value_or("").find("secret=private-value"), std::string::npos);
  ASSERT_TRUE(runUntil([&] { return stored("later").has_value(); }));
  EXPECT_TRUE(CookieStore::shared().flush());
  EXPECT_EQ(fileText().find("private-value"), std::string::npos);
  EXPECT_NE(fileText().find("kept-from-before"), std::string::npos);
  EXPECT_FALSE(engineKeepsCookiesOnDisk());

  CookieStore::shared().deleteAllCookies();
  EXPECT_TRUE(CookieStore::shared().flush());
  EXPECT_EQ(fileText().find("kept-from-before"), std::string::npos);

  std::size_t requests = server.requests().size();
  engine.setOffTheRecord(false);
  ASSERT_TRUE(runUntil([&] { return server.requests().size() > requests && !view->isLoading(); }));
  EXPECT_EQ(server.requests().back().target, "/next");
  EXPECT_EQ(view->title(), "n");
  ASSERT_TRUE(runUntil([&] { return stored("later").has_value(); }));
  EXPECT_TRUE(CookieStore::shared().flush());
  EXPECT_NE(fileText().find("on-record"), std::string::npos);
}

}  // namespace
}  // namespace webtests

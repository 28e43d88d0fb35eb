#include "platform/net/CookieStore.h"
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
  // script itself, so only the engine's own news can carry the cookies.
  TestHttpServer server(sitePaths({
      {"/", page("app", "<script>"
                        "setTimeout(() => fetch('/login'), 50);"
                        "setTimeout(() => { document.cookie = 'pref=dark; max-age=3600; path=/'; }, 400);"
                        "setTimeout(() => { document.cookie = 'session=; max-age=0; path=/'; }, 800);"
                        "</script>")},
      {"/login", {200, {{"Content-Type", "text/plain"}, {"Set-Cookie", "session=abc; Max-Age=3600; Path=/"}}, "ok"}},
  }));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  ASSERT_TRUE(runUntil([&] { return stored("session").has_value(); }));
  EXPECT_EQ(stored("session")->value, "abc");
  ASSERT_TRUE(runUntil([&] { return stored("pref").has_value(); }));
  ASSERT_TRUE(runUntil([&] { return !stored("session").has_value(); }));
  EXPECT_EQ(stored("pref")->value, "dark");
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

}  // namespace
}  // namespace webtests

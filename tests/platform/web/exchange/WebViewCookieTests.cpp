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

}  // namespace
}  // namespace webtests

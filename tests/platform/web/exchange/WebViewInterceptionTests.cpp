#include "platform/web/WebEngine.h"
#include "tests/platform/web/WebViewFixture.h"

namespace webtests {
namespace {

using testsupport::TestHttpServer;

// A cache that answers one address and keeps what it is offered.
class FakeCache : public platform::URLCacheProtocol {
 public:
  std::string answeredURL;
  std::vector<std::pair<platform::URLRequest, platform::CachedURLResponse>> stored;

  std::optional<platform::CachedURLResponse> cachedResponseForRequest(const platform::URLRequest& r) override {
    if (r.url != answeredURL) return std::nullopt;
    platform::CachedURLResponse cached;
    cached.response.statusCode = 200;
    cached.response.headers = {{"Content-Type", "text/javascript"}};
    cached.data = "window.fromCache = 'cached';";
    return cached;
  }
  void storeCachedResponse(const platform::CachedURLResponse& response, const platform::URLRequest& r) override {
    stored.emplace_back(r, response);
  }
};

class InterceptionTest : public WebViewTest {
 protected:
  void TearDown() override {
    platform::WebEngine::shared().setURLCache(nullptr);
    WebViewTest::TearDown();
  }
};

TEST_F(InterceptionTest, SubResourcesComeFromTheCacheOrAreOfferedToIt) {
  TestHttpServer server(sitePaths({
      {"/", page("with scripts", "<script src='/cached.js'></script><script src='/live.js'></script>")},
      {"/live.js",
       {200, {{"Content-Type", "text/javascript"}, {"Cache-Control", "max-age=3600"}}, "window.live = 'live';"}},
  }));
  auto cache = std::make_shared<FakeCache>();
  cache->answeredURL = server.url("/cached.js");
  platform::WebEngine::shared().setURLCache(cache);

  ASSERT_TRUE(loadAndWait(server.url("/")));
  EXPECT_EQ(eval("window.fromCache"), "cached");
  EXPECT_EQ(eval("window.live"), "live");
  for (const auto& r : server.requests()) EXPECT_NE(r.target, "/cached.js");

  ASSERT_EQ(cache->stored.size(), 1u);  // the main document is not a sub-resource
  EXPECT_EQ(cache->stored[0].first.url, server.url("/live.js"));
  EXPECT_EQ(cache->stored[0].second.response.statusCode, 200);
  EXPECT_EQ(cache->stored[0].second.data, "window.live = 'live';");
  EXPECT_EQ(cache->stored[0].second.response.header("Cache-Control"), "max-age=3600");
}

TEST_F(InterceptionTest, WithoutACacheSubResourcesGoToTheNetwork) {
  TestHttpServer server(sitePaths({
      {"/", page("plain", "<script src='/a.js'></script>")},
      {"/a.js", {200, {{"Content-Type", "text/javascript"}}, "window.a = 'a';"}},
  }));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  EXPECT_EQ(eval("window.a"), "a");
}

}  // namespace
}  // namespace webtests

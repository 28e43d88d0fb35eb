/*
 * Checks how a web view's sub-resource requests interact with the program's shared URL cache. Each
 * test that needs a cache starts a local server, installs a recording fake as the shared cache and
 * loads a page. It then compares what the page's scripts saw with what the server was asked and
 * what the cache was offered. The shared cache is global state, so it has to be installed before
 * the load and cleared after each test.
 */
#include <atomic>

#include "platform/net/URLCache.h"
#include "tests/platform/web/WebViewFixture.h"
#include "tests/support/ArchiveFixtures.h"

namespace webtests {
namespace {

using testsupport::TestHttpServer;

// A cache that answers one address and keeps what it is offered.
class FakeCache : public platform::URLCache {
 public:
  FakeCache() : URLCache(0, 0, {}) {}
  // While this is empty, no request with a real address matches, so lookups miss and the answers
  // come from the server.
  std::string answeredURL;
  // Misses are recorded too, so an empty list means the cache was not even asked.
  std::vector<platform::URLRequest> lookedUp;
  std::vector<std::pair<platform::URLRequest, platform::CachedURLResponse>> stored;

  std::shared_ptr<const platform::CachedURLResponse> cachedResponseForRequest(const platform::URLRequest& r) override {
    lookedUp.push_back(r);
    if (r.url != answeredURL) return nullptr;
    return std::make_shared<platform::CachedURLResponse>(
        platform::HttpResponse{200, r.url, {{"Content-Type", "text/javascript"}}}, "window.fromCache = 'cached';");
  }
  void storeCachedResponseForRequest(platform::CachedURLResponse response, const platform::URLRequest& r) override {
    stored.emplace_back(r, std::move(response));
  }

  // A kept answer for `staleURL` that is asked about with its ETag.
  std::string staleURL;
  std::vector<platform::HttpResponse> confirmations;
  // The tag has to equal the one the polling test's server compares against, or that server would
  // send a full answer instead of a 304. Other addresses get no headers, which leaves their
  // requests unconditional.
  platform::HttpHeaders revalidationHeadersForRequest(const platform::URLRequest& r) override {
    if (r.url != staleURL) return {};
    return {{"If-None-Match", "\"v1\""}};
  }
  // The body says true where the server's own says false, so the text the page receives shows
  // which of the two supplied it.
  std::shared_ptr<const platform::CachedURLResponse> responseConfirmedForRequest(
      const platform::HttpResponse& notModified, const platform::URLRequest& r) override {
    if (r.url != staleURL) return nullptr;
    confirmations.push_back(notModified);
    return std::make_shared<platform::CachedURLResponse>(
        platform::HttpResponse{200, r.url, {{"Content-Type", "application/json"}}}, "{\"kept\": true}");
  }
};

class InterceptionTest : public WebViewTest {
 protected:
  void TearDown() override {
    // Without this the fake would stay installed for later tests, and the last test here relies on
    // there being no shared cache.
    platform::URLCache::setSharedURLCache(nullptr);
    WebViewTest::TearDown();
  }
};

// The site has no entry for /cached.js, so the value that script sets can only come from the fake,
// while /live.js misses and goes to the server.
TEST_F(InterceptionTest, SubResourcesComeFromTheCacheOrAreOfferedToIt) {
  TestHttpServer server(sitePaths({
      {"/", page("with scripts", "<script src='/cached.js'></script><script src='/live.js'></script>")},
      {"/live.js",
       {200, {{"Content-Type", "text/javascript"}, {"Cache-Control", "max-age=3600"}}, "window.live = 'live';"}},
  }));
  auto cache = std::make_shared<FakeCache>();
  cache->answeredURL = server.url("/cached.js");
  platform::URLCache::setSharedURLCache(cache);

  ASSERT_TRUE(loadAndWait(server.url("/")));
  EXPECT_EQ(eval("window.fromCache"), "cached");
  EXPECT_EQ(eval("window.live"), "live");
  for (const auto& r : server.requests()) EXPECT_NE(r.target, "/cached.js");

  ASSERT_EQ(cache->stored.size(), 1u);  // the main document is not a sub-resource
  EXPECT_EQ(cache->stored[0].first.url, server.url("/live.js"));
  EXPECT_EQ(cache->stored[0].first.mainDocumentURL, server.url("/"));
  EXPECT_EQ(cache->stored[0].second.response.statusCode, 200);
  EXPECT_EQ(cache->stored[0].second.data, "window.live = 'live';");
  EXPECT_EQ(cache->stored[0].second.response.header("Cache-Control"), "max-age=3600");
}

// The fake would answer /posted with its own script text if asked, so reading "from server" shows
// that the POST went past it.
TEST_F(InterceptionTest, OnlyGetRequestsOfLoadsThatUseTheCacheTakePart) {
  TestHttpServer server(sitePaths({
      {"/", page("posting",
                 "<script>fetch('/posted', {method: 'POST', body: 'x'})"
                 ".then(r => r.text()).then(t => { window.posted = t; });</script>")},
      {"/posted", {200, {{"Content-Type", "text/plain"}, {"Cache-Control", "max-age=3600"}}, "from server"}},
      {"/script.js", {200, {{"Content-Type", "text/javascript"}}, "window.live = 'live';"}},
      {"/reloaded", page("reloaded", "<script src='/script.js'></script>")},
  }));
  auto cache = std::make_shared<FakeCache>();
  cache->answeredURL = server.url("/posted");
  platform::URLCache::setSharedURLCache(cache);

  ASSERT_TRUE(loadAndWait(server.url("/")));
  // The fetch may finish after the load has ended, so the page is polled; the fallback gives an
  // empty string until the answer is set.
  ASSERT_TRUE(runUntil([&] { return eval("window.posted || ''") == "from server"; }));
  // The main document was a GET, so this also shows that main documents are not looked up.
  EXPECT_TRUE(cache->lookedUp.empty());
  EXPECT_TRUE(cache->stored.empty());

  // A load that ignores cached data: its sub-resources are not looked up, and the cache is told
  // the policy when offered their answers.
  cache->answeredURL = server.url("/script.js");
  platform::URLRequest reload;
  reload.url = server.url("/reloaded");
  reload.cachePolicy = platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData;
  // Read before the load starts, so that the wait is for one more end than the earlier load
  // produced.
  int ends = delegate.ends();
  view->loadRequest(reload);
  ASSERT_TRUE(waitForEnds(ends + 1));
  EXPECT_EQ(eval("window.live"), "live");
  EXPECT_TRUE(cache->lookedUp.empty());
  ASSERT_EQ(cache->stored.size(), 1u);
  EXPECT_EQ(cache->stored[0].first.cachePolicy, platform::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
}

TEST_F(InterceptionTest, ACompressedAnswerReachesThePageAndTheCacheDecoded) {
  const std::string script = "window.zipped = 'yes';";
  TestHttpServer server(sitePaths({
      {"/", page("zipped", "<script src='/zipped.js'></script>")},
      {"/zipped.js",
       {200, {{"Content-Type", "text/javascript"}, {"Content-Encoding", "gzip"}}, testsupport::gzipBytes(script)}},
  }));
  auto cache = std::make_shared<FakeCache>();
  platform::URLCache::setSharedURLCache(cache);
  ASSERT_TRUE(loadAndWait(server.url("/")));
  EXPECT_EQ(eval("window.zipped"), "yes");
  ASSERT_EQ(cache->stored.size(), 1u);
  // The server sent gzip bytes, so equality with the plain script shows that the cache was offered
  // the decoded body.
  EXPECT_EQ(cache->stored[0].second.data, script);
}

TEST_F(InterceptionTest, AnAnswerTooLargeForAnyCacheReachesThePageWithoutBeingOffered) {
  // Larger than the view reads back for the cache, which is set small so that the page's work
  // stays small on a busy machine.
  view->setLargestBodyReadBack(64 << 10);
  // The filler is 65 * 1024 = 66,560 bytes, which alone exceeds the limit of 64 * 1024 = 65,536.
  // It follows a comment marker, so the script still runs.
  std::string large = "window.large = 'yes';//" + std::string(65u << 10, 'x');
  TestHttpServer server(sitePaths({
      {"/", page("large", "<script src='/large.js'></script><script src='/small.js'></script>")},
      {"/large.js", {200, {{"Content-Type", "text/javascript"}}, large}},
      {"/small.js", {200, {{"Content-Type", "text/javascript"}}, "window.small = 'yes';"}},
  }));
  auto cache = std::make_shared<FakeCache>();
  platform::URLCache::setSharedURLCache(cache);
  ASSERT_TRUE(loadAndWait(server.url("/")));
  EXPECT_EQ(eval("window.large"), "yes");
  EXPECT_EQ(eval("window.small"), "yes");
  // The small script shows that offering still works in the same load, so the large one is absent
  // because of its size.
  ASSERT_EQ(cache->stored.size(), 1u);
  EXPECT_EQ(cache->stored[0].first.url, server.url("/small.js"));
}

TEST_F(InterceptionTest, AKeptAnswerIsAskedAboutAndServedWhenTheServerConfirmsIt) {
  // Atomic, so the count holds even if the handler runs on a different thread from the checks.
  std::atomic<int> asked = 0;
  TestHttpServer server([&](const testsupport::TestHttpRequest& r) -> testsupport::TestHttpResponse {
    if (r.target == "/") return page("polling");
    // Every target except the page itself is counted, so the exact totals below also rule out
    // stray requests.
    ++asked;
    if (r.header("If-None-Match") == "\"v1\"") return {304, {{"ETag", "\"v1\""}}, ""};
    return {200, {{"Content-Type", "application/json"}, {"ETag", "\"v2\""}}, "{\"kept\": false}"};
  });
  auto cache = std::make_shared<FakeCache>();
  cache->staleURL = server.url("/api.json");
  platform::URLCache::setSharedURLCache(cache);
  ASSERT_TRUE(loadAndWait(server.url("/")));

  // The trailing empty string makes the script's value a plain string rather than the promise; the
  // answer is picked up later from window.answer.
  const char* poll = "fetch('/api.json').then(r => r.text()).then(t => { window.answer = t; }); ''";
  eval(poll);
  ASSERT_TRUE(runUntil([&] { return eval("window.answer || ''") == "{\"kept\": true}"; }));
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(cache->confirmations.size(), 1u);
  EXPECT_EQ(cache->confirmations[0].statusCode, 304);
  // The 304 went to the confirmation call alone and was not offered as a new answer to store.
  EXPECT_TRUE(cache->stored.empty());

  // The server has news: the new answer reaches the page and the cache.
  cache->staleURL = server.url("/other");
  // The fake now gives no If-None-Match for /api.json, so the handler reaches its 200 branch with
  // the new tag.
  eval("window.answer = ''; " + std::string(poll));
  ASSERT_TRUE(runUntil([&] { return eval("window.answer || ''") == "{\"kept\": false}"; }));
  // The count runs on from the first poll: one confirmed request plus one answered in full.
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(cache->stored.size(), 1u);
  EXPECT_EQ(cache->stored[0].second.response.header("ETag"), "\"v2\"");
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

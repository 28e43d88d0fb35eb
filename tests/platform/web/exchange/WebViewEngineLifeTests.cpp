#include <signal.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/web/WebEngine.h"
#include "tests/platform/web/WebViewFixture.h"

namespace webtests {
namespace {

using testsupport::TestHttpResponse;
using testsupport::TestHttpServer;

TEST_F(WebViewTest, AnEngineKilledMidLoadFailsTheLoadOnceAndTheNextLoadWorks) {
  TestHttpServer server([](const testsupport::TestHttpRequest& r) {
    if (r.target == "/slow") {
      TestHttpResponse withheld;
      withheld.withhold = true;
      return withheld;
    }
    return page("Again");
  });
  auto other = std::make_shared<platform::WebView>(platform::Rect{0, 0, 100, 100});
  load(server.url("/slow"));
  ASSERT_TRUE(runUntil([&] { return !server.requests().empty(); }));
  int pid = platform::WebEngine::shared().processId();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGKILL), 0);

  ASSERT_TRUE(waitForEnds(1));
  ASSERT_EQ(delegate.failures, 1);
  EXPECT_EQ(delegate.errors[0].failingURL, server.url("/slow"));
  EXPECT_FALSE(delegate.errors[0].description.empty());
  EXPECT_FALSE(view->isLoading());

  ASSERT_TRUE(loadAndWait(server.url("/again")));
  EXPECT_EQ(view->title(), "Again");
  EXPECT_NE(platform::WebEngine::shared().processId(), pid);
  EXPECT_EQ(delegate.failures, 1);
  // A view that was idle when the engine went works as well, once its page is open again in the
  // new engine (a script asked before that answers nothing; on a busy machine that takes a while).
  EXPECT_TRUE(runUntil([&] { return other->stringByEvaluatingJavaScriptFromString("'fine'") == "fine"; }));
}

// An idle engine is asked nothing, so one that hangs meanwhile is found out once it is given work:
// the load asked of it fails, the hung process is ended, and the next load starts a new engine.
TEST_F(WebViewTest, AnEngineThatHangsWhileIdleIsEndedOnceGivenWork) {
  TestHttpServer server(sitePaths({{"/one", page("One")}, {"/two", page("Two")}}));
  ASSERT_TRUE(loadAndWait(server.url("/one")));
  auto& engine = platform::WebEngine::shared();
  int pid = engine.processId();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGSTOP), 0);
  int ends = delegate.ends();
  load(server.url("/two"));
  ASSERT_TRUE(waitForEnds(ends + 1));
  EXPECT_EQ(delegate.failures, 1);
  EXPECT_NE(engine.processId(), pid);
  ASSERT_TRUE(loadAndWait(server.url("/two")));
  EXPECT_EQ(view->title(), "Two");
}

// Kills the engine until it fails quickly often enough to pause before its next start: true
// once a use finds no engine to start.
bool engineInItsRestartPause() {
  auto& engine = platform::WebEngine::shared();
  for (int kills = 0; kills < 3; ++kills) {
    if (!engine.client()) return true;
    if (kill(engine.processId(), SIGKILL) != 0) return false;
    if (!runUntil([&] { return !engine.isRunning(); })) return false;
  }
  return !engine.client();
}

// Every kind of load asked while the engine pauses between restarts waits for its next start and
// is then shown as an ordinary load.
TEST_F(WebViewTest, LoadsAskedWhileTheEngineWaitsToRestartAreShownOnceItRuns) {
  TestHttpServer server(sitePaths({{"/page", page("Fetched")}}));
  struct Case {
    const char* name;
    std::function<void(platform::WebView&)> load;
    std::string address;
  };
  const std::vector<Case> cases = {
      {"a request", [&](platform::WebView& v) { v.loadRequest(platform::URLRequest{server.url("/page")}); },
       server.url("/page")},
      {"its own page", [](platform::WebView& v) { v.loadHTMLString("<title>Own</title>", ""); }, "about:blank"},
      {"its own page at an address",
       [&](platform::WebView& v) { v.loadHTMLString("<title>Own</title>", server.url("/base")); }, server.url("/base")},
  };
  std::vector<std::shared_ptr<platform::WebView>> views;
  std::vector<testsupport::RecordingWebViewDelegate> delegates(cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    views.push_back(std::make_shared<platform::WebView>(platform::Rect{0, 0, 200, 100}));
    views[i]->setDelegate(&delegates[i]);
  }
  ASSERT_TRUE(waitForEngine());
  ASSERT_TRUE(engineInItsRestartPause());

  for (std::size_t i = 0; i < cases.size(); ++i) cases[i].load(*views[i]);
  ASSERT_TRUE(runUntil([&] {
    return std::all_of(delegates.begin(), delegates.end(), [](const auto& d) { return d.ends() > 0; });
  })) << "a load was never ended";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(delegates[i].calls, (std::vector<std::string>{"should 5 " + cases[i].address, "start", "finish"}));
    EXPECT_EQ(views[i]->title(), i == 0 ? "Fetched" : "Own");
  }
}

}  // namespace
}  // namespace webtests

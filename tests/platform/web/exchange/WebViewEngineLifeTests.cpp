#include <signal.h>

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
  // A view that was idle when the engine went works as well.
  EXPECT_EQ(other->stringByEvaluatingJavaScriptFromString("'fine'"), "fine");
}

}  // namespace
}  // namespace webtests

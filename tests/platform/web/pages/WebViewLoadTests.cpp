#include "tests/platform/web/WebViewFixture.h"

namespace webtests {
namespace {

using testsupport::TestHttpResponse;
using testsupport::TestHttpServer;

TEST_F(WebViewTest, LoadsAPageAndAnswersScriptsAboutIt) {
  TestHttpServer server(sitePaths({{"/", page("First &amp; only")}}));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should 5 " + server.url("/"), "start", "finish"}));
  EXPECT_FALSE(view->isLoading());
  EXPECT_EQ(view->title(), "First & only");
  EXPECT_EQ(eval("document.title"), "First & only");
  EXPECT_EQ(view->request().url, server.url("/"));
}

}  // namespace
}  // namespace webtests

// A new web view's page is opened without waiting for the engine: what the view is asked
// meanwhile (its size, its User-Agent, its first load) reaches the page in order once it is
// open, many new views at once leave the run loop free, and an engine that dies meanwhile, or
// does not answer in time, fails the load as an engine that is not running does.
#include <signal.h>

#include <chrono>
#include <optional>

#include "platform/web/WebEngine.h"
#include "tests/platform/web/WebViewFixture.h"
#include "tests/support/HeldProcess.h"

namespace webtests {
namespace {

using testsupport::TestHttpServer;

TEST_F(WebViewTest, ManyNewViewsAtOnceLeaveTheRunLoopFreeAndEachLoadsItsOwnPage) {
  constexpr int kViews = 30;
  std::map<std::string, testsupport::TestHttpResponse> paths;
  for (int i = 0; i < kViews; ++i) paths["/page" + std::to_string(i)] = page("Page " + std::to_string(i));
  TestHttpServer server(sitePaths(paths));
  std::vector<testsupport::RecordingWebViewDelegate> delegates(kViews);
  std::vector<std::shared_ptr<platform::WebView>> views;
  // The engine runs before the burst: starting it is a wait of its own.
  ASSERT_TRUE(waitForEngine());

  testsupport::RunLoopGaps gaps;
  {
    // An engine that does not answer meanwhile holds none of the new views up.
    testsupport::HeldProcess held(platform::WebEngine::shared().processId(), std::chrono::seconds(20));
    for (int i = 0; i < kViews; ++i) {
      views.push_back(std::make_shared<platform::WebView>(platform::Rect{0, 0, 200, 150}));
      views.back()->setDelegate(&delegates[i]);
      platform::URLRequest request;
      request.url = server.url("/page" + std::to_string(i));
      views.back()->loadRequest(request);
    }
    EXPECT_LT(gaps.longest(), testsupport::kLongestTurn) << "the burst waited for the engine";
  }
  ASSERT_TRUE(runUntil(
      [&] { return std::all_of(delegates.begin(), delegates.end(), [](const auto& d) { return d.ends() > 0; }); },
      2 * testsupport::kPatience));
  EXPECT_LT(gaps.longest(), testsupport::kLongestTurn) << "a page's opening held the run loop";
  for (int i = 0; i < kViews; ++i) {
    EXPECT_EQ(delegates[i].calls,
              (std::vector<std::string>{"should 5 " + server.url("/page" + std::to_string(i)), "start", "finish"}));
    EXPECT_EQ(views[i]->title(), "Page " + std::to_string(i));
  }
}

TEST_F(WebViewTest, WhatANewViewIsAskedBeforeItsPageIsOpenReachesThePage) {
  TestHttpServer server(sitePaths({{"/", page("Sized")}}));
  auto fresh = std::make_shared<platform::WebView>(platform::Rect{0, 0, 400, 300});
  testsupport::RecordingWebViewDelegate recorder;
  fresh->setDelegate(&recorder);
  fresh->setFrame(platform::Rect{0, 0, 250, 120});
  fresh->setUserAgent("Opening/1.0");
  platform::URLRequest request;
  request.url = server.url("/");
  fresh->loadRequest(request);
  fresh->setFrame(platform::Rect{0, 0, 260, 130});
  ASSERT_TRUE(runUntil([&] { return recorder.ends() > 0; }));
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"should 5 " + server.url("/"), "start", "finish"}));
  EXPECT_EQ(fresh->stringByEvaluatingJavaScriptFromString("`${innerWidth}x${innerHeight}`"), "260x130");
  EXPECT_EQ(fresh->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), "Opening/1.0");
  ASSERT_FALSE(server.requests().empty());
  EXPECT_EQ(server.requests().front().header("User-Agent").value_or(""), "Opening/1.0");
  // A script given to a view whose page is still being opened waits for the opening, for a
  // bounded time that keeps the run loop free: a machine too busy to open the page meanwhile
  // gets nothing after that wait, and the page answers once it is open.
  auto another = std::make_shared<platform::WebView>(platform::Rect{0, 0, 100, 100});
  platform::URLRequest blank;
  blank.url = "about:blank";
  another->loadRequest(blank);
  const auto asked = std::chrono::steady_clock::now();
  const std::string first = another->stringByEvaluatingJavaScriptFromString("'answered'");
  if (first.empty()) {
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1))
        << "the script did not wait for the page";
    EXPECT_TRUE(runUntil([&] { return another->stringByEvaluatingJavaScriptFromString("'answered'") == "answered"; }));
  } else {
    EXPECT_EQ(first, "answered");
  }
}

// An engine that leaves a new view's opening unanswered, or dies during it: the load fails once,
// and the next load works (on a new engine where the old one died).
TEST_F(WebViewTest, AnEngineThatFailsWhileAPageIsOpenedFailsItsLoadOnceAndTheNextLoadWorks) {
  struct Case {
    const char* name;
    bool killed;  // else held for longer than the opening may take
  } cases[] = {{"never answering", false}, {"killed", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server(sitePaths({{"/", page("After")}}));
    ASSERT_TRUE(waitForEngine());
    const int pid = platform::WebEngine::shared().processId();
    ASSERT_GT(pid, 0);
    auto fresh = std::make_shared<platform::WebView>(platform::Rect{0, 0, 200, 100});
    testsupport::RecordingWebViewDelegate recorder;
    fresh->setDelegate(&recorder);
    platform::URLRequest request;
    request.url = server.url("/");
    {
      std::optional<testsupport::HeldProcess> held;
      if (!c.killed) held.emplace(pid, std::chrono::seconds(40));
      fresh->loadRequest(request);
      if (c.killed) {
        ASSERT_EQ(kill(pid, SIGKILL), 0);
      }
      ASSERT_TRUE(runUntil([&] { return recorder.ends() > 0; }));
      EXPECT_EQ(recorder.failures, 1);
      EXPECT_EQ(recorder.finishes, 0);
    }
    recorder.forget();
    fresh->loadRequest(request);
    ASSERT_TRUE(runUntil([&] { return recorder.ends() > 0; }));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"should 5 " + server.url("/"), "start", "finish"}));
    EXPECT_EQ(fresh->title(), "After");
  }
}

}  // namespace
}  // namespace webtests

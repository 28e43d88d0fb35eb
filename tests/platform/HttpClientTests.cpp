#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieStore.h"
#include "platform/net/HttpClient.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

using namespace platform;
using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;
using testsupport::TestHttpServer;

namespace {
// Everything an asynchronous request reported, in order.
struct Recorder {
  std::vector<std::string> events;
  HttpResponse response;
  std::string body;
  std::optional<HttpError> error;
  bool done = false;
  bool onMainThreadOnly = true;

  HttpCallbacks callbacks() {
    auto check = [this] { onMainThreadOnly = onMainThreadOnly && RunLoop::isMainThread(); };
    return {
        [this, check](const HttpResponse& r) { check(), events.push_back("response"), response = r; },
        [this, check](std::string_view d) { check(), body.append(d); },
        [this, check] { check(), events.push_back("finished"), done = true; },
        [this, check](const HttpError& e) { check(), events.push_back("failed"), error = e, done = true; },
    };
  }
  bool wait() {
    return RunLoop::main().runUntil([this] { return done; }, std::chrono::seconds(10));
  }
};
}  // namespace

class HttpClientTest : public ::testing::Test {
 protected:
  testsupport::TempHome home;
};

TEST_F(HttpClientTest, AsynchronousGetReportsResponseDataAndFinishOnTheMainThread) {
  TestHttpServer server([](const TestHttpRequest& r) {
    return TestHttpResponse{200, {{"Content-Type", "application/json; charset=utf-8"}}, "{\"path\":\"" + r.target + "\"}"};
  });
  Recorder recorder;
  HttpClient::shared().start({.url = server.url("/AppsProfile?appid=1&mode=2")}, recorder.callbacks());
  ASSERT_TRUE(recorder.wait());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"response", "finished"}));
  EXPECT_TRUE(recorder.onMainThreadOnly);
  EXPECT_EQ(recorder.response.statusCode, 200);
  EXPECT_EQ(recorder.response.mimeType(), "application/json");
  EXPECT_EQ(recorder.body, "{\"path\":\"/AppsProfile?appid=1&mode=2\"}");
}

TEST_F(HttpClientTest, BypassingTheCacheSendsNoCacheHeaders) {
  TestHttpServer server([](const TestHttpRequest&) { return TestHttpResponse{}; });
  auto result = HttpClient::performSynchronously({.url = server.url("/x"), .bypassCache = true});
  ASSERT_FALSE(result.error);
  auto sent = server.requests().at(0);
  EXPECT_EQ(sent.header("Cache-Control"), "no-cache");
  EXPECT_EQ(sent.header("Pragma"), "no-cache");
}

TEST_F(HttpClientTest, ErrorStatusesStillFinishWithTheirStatus) {
  TestHttpServer server([](const TestHttpRequest&) { return TestHttpResponse{404, {}, "missing"}; });
  Recorder recorder;
  HttpClient::shared().start({.url = server.url("/nothing")}, recorder.callbacks());
  ASSERT_TRUE(recorder.wait());
  EXPECT_EQ(recorder.events.back(), "finished");
  EXPECT_EQ(recorder.response.statusCode, 404);
  EXPECT_FALSE(recorder.response.isSuccess());
}

TEST_F(HttpClientTest, SilentServerTimesOut) {
  TestHttpServer server([](const TestHttpRequest&) { return TestHttpResponse{.withhold = true}; });
  Recorder recorder;
  HttpClient::shared().start({.url = server.url("/slow"), .timeoutSeconds = 0.2}, recorder.callbacks());
  ASSERT_TRUE(recorder.wait());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"failed"}));
  EXPECT_EQ(recorder.error->code, kHttpErrorTimedOut);

  auto result = HttpClient::performSynchronously({.url = server.url("/slow"), .timeoutSeconds = 0.2});
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, kHttpErrorTimedOut);
}

TEST_F(HttpClientTest, CancelledRequestReportsNothingMore) {
  TestHttpServer server([](const TestHttpRequest&) { return TestHttpResponse{.body = "late", .delaySeconds = 0.2}; });
  Recorder recorder;
  auto task = HttpClient::shared().start({.url = server.url("/")}, recorder.callbacks());
  RunLoop::main().runUntil([&] { return !server.requests().empty(); }, std::chrono::seconds(5));
  task->cancel();
  RunLoop::main().runFor(std::chrono::milliseconds(400));
  EXPECT_TRUE(recorder.events.empty());
}

struct FailureCase {
  const char* url;
  int code;
};

TEST_F(HttpClientTest, UnusableAddressesFailWithTheirCode) {
  std::string closedPort;
  {
    TestHttpServer server([](const TestHttpRequest&) { return TestHttpResponse{}; });
    closedPort = server.url("/");
  }
  const FailureCase cases[] = {
      {"not a url", kHttpErrorBadURL},
      {"ftp://127.0.0.1/file", kHttpErrorBadURL},
      {closedPort.c_str(), kHttpErrorCannotConnectToHost},
  };
  for (const auto& c : cases) {
    auto result = HttpClient::performSynchronously({.url = c.url});
    ASSERT_TRUE(result.error) << c.url;
    EXPECT_EQ(result.error->code, c.code) << c.url;
    Recorder recorder;
    HttpClient::shared().start({.url = c.url}, recorder.callbacks());
    ASSERT_TRUE(recorder.wait());
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"failed"})) << c.url;
  }
  TestHttpServer cutting([](const TestHttpRequest&) { return TestHttpResponse{.cut = true}; });
  auto result = HttpClient::performSynchronously({.url = cutting.url("/")});
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, kHttpErrorNetworkConnectionLost);
}

TEST_F(HttpClientTest, HeadAndRedirectsAndCookiesBothWays) {
  TestHttpServer server([](const TestHttpRequest& r) {
    if (r.target == "/old") return TestHttpResponse{302, {{"Location", "/new"}}, ""};
    return TestHttpResponse{200,
                            {{"Content-Type", "video/mp4"}, {"Set-Cookie", "sid=abc; Path=/; Max-Age=3600"}},
                            std::string(1000, 'x')};
  });
  auto head = HttpClient::performSynchronously({.url = server.url("/old"), .method = "HEAD"});
  ASSERT_FALSE(head.error);
  EXPECT_EQ(head.response.statusCode, 200);
  EXPECT_EQ(head.response.url, server.url("/new"));
  EXPECT_EQ(head.response.expectedContentLength(), 1000);
  EXPECT_TRUE(head.body.empty());

  auto second = HttpClient::performSynchronously({.url = server.url("/again")});
  EXPECT_EQ(server.requests().back().header("Cookie"), "sid=abc");
  EXPECT_EQ(second.body.size(), 1000u);
}

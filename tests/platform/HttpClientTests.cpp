/*
 * Runs HttpClient over real sockets against small servers inside the test process and checks what
 * a caller gets back: status, headers, body, error code, progress and the line on stderr. An
 * asynchronous request reports into a Recorder while the test turns the main run loop until the
 * Recorder is done; performSynchronously returns the same facts in one result. TestHttpServer
 * answers through a handler and keeps the requests it got, so a test can check both ends of an
 * exchange. OneConnectionPeer is used where the bytes must be paced by hand on the socket.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>
#include <optional>
#include <thread>

#include "platform/cloud/AuthorizedRequest.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieStore.h"
#include "platform/net/HttpClient.h"
#include "tests/support/OneConnectionPeer.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

using namespace platform;
using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;
using testsupport::TestHttpServer;

namespace {
// Everything an asynchronous request reported, in order.
struct Recorder {
  // Data callbacks are not logged here, only appended to the body, so the expected order does not
  // depend on how many pieces the body came in.
  std::vector<std::string> events;
  HttpResponse response;
  std::string body;
  // Set by the failure callback alone, so it stays empty after a success; check how the request
  // ended before dereferencing it.
  std::optional<HttpError> error;
  // Both endings set this, finished and failed, so a wait returns as soon as a request fails
  // instead of using up its patience.
  bool done = false;
  // Each callback ands its own thread check into this, so a single call off the main thread leaves
  // it false for good.
  bool onMainThreadOnly = true;

  // The callbacks hold a pointer to this Recorder, so it must neither move nor die while the
  // request can still report. The comma expressions run the thread check first, then record; the
  // order of the four is response, data, finish, failure.
  HttpCallbacks callbacks() {
    auto check = [this] { onMainThreadOnly = onMainThreadOnly && RunLoop::isMainThread(); };
    return {
        [this, check](const HttpResponse& r) { check(), events.push_back("response"), response = r; },
        [this, check](std::string_view d) { check(), body.append(d); },
        [this, check] { check(), events.push_back("finished"), done = true; },
        [this, check](const HttpError& e) { check(), events.push_back("failed"), error = e, done = true; },
    };
  }
  // Turns the main loop rather than blocking, because the callbacks are expected on this very
  // thread. Assert on the result before reading the other fields: a request that has not ended
  // leaves them partly filled.
  bool wait() {
    return RunLoop::main().runUntil([this] { return done; }, testsupport::kPatience);
  }
};
}  // namespace

// GoogleTest builds a new fixture object for each test, so files placed under home.path() belong
// to one test alone.
class HttpClientTest : public ::testing::Test {
 protected:
  testsupport::TempHome home;
};

TEST_F(HttpClientTest, AsynchronousGetReportsResponseDataAndFinishOnTheMainThread) {
  // The handler echoes the target it received, so the body check at the end also shows that the
  // query string reached the server unchanged.
  TestHttpServer server([](const TestHttpRequest& r) {
    return TestHttpResponse{
        200, {{"Content-Type", "application/json; charset=utf-8"}}, "{\"path\":\"" + r.target + "\"}"};
  });
  Recorder recorder;
  HttpClient::shared().start({.url = server.url("/AppsProfile?appid=1&mode=2")}, recorder.callbacks());
  ASSERT_TRUE(recorder.wait());
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"response", "finished"}));
  EXPECT_TRUE(recorder.onMainThreadOnly);
  EXPECT_EQ(recorder.response.statusCode, 200);
  // The charset parameter is cut off: "application/json; charset=utf-8" gives "application/json".
  EXPECT_EQ(recorder.response.mimeType(), "application/json");
  EXPECT_EQ(recorder.body, "{\"path\":\"/AppsProfile?appid=1&mode=2\"}");
}

TEST_F(HttpClientTest, BypassingTheCacheSendsNoCacheHeaders) {
  TestHttpServer server([](const TestHttpRequest&) { return TestHttpResponse{}; });
  auto result = HttpClient::performSynchronously({.url = server.url("/x"), .bypassCache = true});
  ASSERT_FALSE(result.error);
  // If no request had arrived, at(0) would throw and fail the test instead of reading past the
  // end.
  auto sent = server.requests().at(0);
  EXPECT_EQ(sent.header("Cache-Control"), "no-cache");
  EXPECT_EQ(sent.header("Pragma"), "no-cache");
}

TEST_F(HttpClientTest, ErrorStatusesStillFinishWithTheirStatus) {
  TestHttpServer server([](const TestHttpRequest&) { return TestHttpResponse{404, {}, "missing"}; });
  Recorder recorder;
  HttpClient::shared().start({.url = server.url("/nothing")}, recorder.callbacks());
  ASSERT_TRUE(recorder.wait());
  // A 404 is a complete answer and not a transport error, so it ends in "finished"; callers have
  // to look at isSuccess() or the status themselves.
  EXPECT_EQ(recorder.events.back(), "finished");
  EXPECT_EQ(recorder.response.statusCode, 404);
  EXPECT_FALSE(recorder.response.isSuccess());
}

// A silent server's request times out, and one line names the request and what ended it.
TEST_F(HttpClientTest, SilentServerTimesOut) {
  TestHttpServer server([](const TestHttpRequest&) { return TestHttpResponse{.withhold = true}; });
  // The whole line is compared as text, including the time-out as "0.2 s", so a change to the
  // time-outs below needs the same change here.
  const std::string line = "HTTP request to " + server.url("/slow") + " ended: nothing came for 0.2 s";
  Recorder recorder;
  // Capturing starts before the request and ends right after the wait, so the line must have been
  // written by the time the failure callback has run.
  testing::internal::CaptureStderr();
  HttpClient::shared().start({.url = server.url("/slow"), .timeoutSeconds = 0.2}, recorder.callbacks());
  ASSERT_TRUE(recorder.wait());
  EXPECT_NE(testing::internal::GetCapturedStderr().find(line), std::string::npos);
  // No "response" comes before the failure, since not even a status line arrived.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"failed"}));
  EXPECT_EQ(recorder.error->code, kHttpErrorTimedOut);

  // Reading the captured text ended the first capture, so the synchronous request needs one of its
  // own.
  testing::internal::CaptureStderr();
  auto result = HttpClient::performSynchronously({.url = server.url("/slow"), .timeoutSeconds = 0.2});
  EXPECT_NE(testing::internal::GetCapturedStderr().find(line), std::string::npos);
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, kHttpErrorTimedOut);
}

// A server that trickles its answer a byte at a time is never idle for long, yet the request
// ends: at its overall deadline, or, for a download without one, once the body falls below the
// pace it has to keep; one line says which.
TEST_F(HttpClientTest, ATrickledAnswerEndsAtTheDeadlineOrTheRateFloor) {
  struct Case {
    const char* name;
    // Each case sets just one of the two limits, so the expected text can only come from the limit
    // under test.
    std::optional<double> deadlineSeconds;
    std::optional<RateFloorLimits> rateFloor;
    const char* why;  // in the line that names what ended the request
  };
  const Case cases[] = {
      {"overall deadline", 0.5, std::nullopt, "ended: not done within its deadline of 0.5 s"},
      {"rate floor", std::nullopt, RateFloorLimits{std::chrono::milliseconds(300), 1000, 1000, std::chrono::seconds(1)},
       "ended: slower than the least rate it must keep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::OneConnectionPeer peer([](boost::asio::ip::tcp::socket& socket) {
      boost::asio::streambuf head;
      boost::system::error_code error;
      // Takes the whole request head, up to its blank line, before answering.
      boost::asio::read_until(socket, head, "\r\n\r\n", error);
      // The head promises 1000 bytes, so the client keeps waiting for more after each one. At ten
      // bytes a second the full body would take about 100 s, far longer than either limit allows.
      boost::asio::write(socket, boost::asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")),
                         error);
      // A byte every tenth of a second, until the client hangs up (or for at most 100 s).
      for (int i = 0; i < 1000 && !error; ++i) {
        // The write fails once the client has hung up, which ends the loop. The first write after
        // the hang-up can still succeed, so the end may lag by a byte or so.
        boost::asio::write(socket, boost::asio::buffer("x", 1), error);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    // The idle time-out of 60 s is far above the 0.1 s gaps between bytes, so it cannot be what
    // ends the request.
    HttpRequest request{.url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/trickle", .timeoutSeconds = 60};
    request.deadlineSeconds = c.deadlineSeconds;
    request.rateFloor = c.rateFloor;
    testing::internal::CaptureStderr();
    auto result = HttpClient::performSynchronously(request);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.why), std::string::npos);
    ASSERT_TRUE(result.error);
    // Both endings share the code of an ordinary time-out; only the line on stderr tells them
    // apart.
    EXPECT_EQ(result.error->code, kHttpErrorTimedOut);
  }
}

TEST_F(HttpClientTest, AnAnswerLargerThanTheRequestTakesFailsWithoutBeingHeld) {
  TestHttpServer server([](const TestHttpRequest&) { return TestHttpResponse{200, {}, std::string(5000, 'x')}; });
  Recorder recorder;
  HttpClient::shared().start({.url = server.url("/big"), .maxBodyBytes = 1000}, recorder.callbacks());
  ASSERT_TRUE(recorder.wait());
  EXPECT_EQ(recorder.events.back(), "failed");
  EXPECT_EQ(recorder.error->code, kHttpErrorDataLengthExceedsMaximum);
  // Part of the body may have been delivered before the failure, but never more than the limit.
  EXPECT_LE(recorder.body.size(), 1000u);

  auto result = HttpClient::performSynchronously({.url = server.url("/big"), .maxBodyBytes = 1000});
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, kHttpErrorDataLengthExceedsMaximum);
  EXPECT_LE(result.body.size(), 1000u);

  // The limit is inclusive: a body of exactly 5000 bytes passes a limit of 5000.
  auto fits = HttpClient::performSynchronously({.url = server.url("/big"), .maxBodyBytes = 5000});
  EXPECT_FALSE(fits.error);
  EXPECT_EQ(fits.body.size(), 5000u);

  // A cloud download goes to its file as it comes: the bound on what is held does not apply.
  std::optional<CloudReply> downloaded;
  auto file = home.path() / "big.bin";
  // Sets the same limit of 1000 that made the two requests above fail, so 5000 bytes in the file
  // show that the limit did not count here.
  sendAuthorized(nullptr, {.url = server.url("/big"), .maxBodyBytes = 1000}, {},
                 [&](const CloudReply& reply) { downloaded = reply; }, {.downloadPath = file});
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return downloaded.has_value(); }, testsupport::kPatience));
  EXPECT_TRUE(downloaded->ok()) << downloaded->error->message;
  EXPECT_EQ(std::filesystem::file_size(file), 5000u);
}

TEST_F(HttpClientTest, CancelledRequestReportsNothingMore) {
  TestHttpServer server([](const TestHttpRequest&) { return TestHttpResponse{.body = "late", .delaySeconds = 0.2}; });
  Recorder recorder;
  auto task = HttpClient::shared().start({.url = server.url("/")}, recorder.callbacks());
  // Waits until the server has the request, so that the cancel meets an exchange under way and not
  // one that has yet to begin.
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !server.requests().empty(); }, testsupport::kPatience));
  task->cancel();
  // Twice the server's delay of 0.2 s: the late answer has had time to come, and a callback it
  // wrongly caused would have been recorded.
  RunLoop::main().runFor(std::chrono::milliseconds(400));
  EXPECT_TRUE(recorder.events.empty());
}

struct FailureCase {
  // Borrowed, not owned: the string behind it must outlive the case, as closedPort does below.
  const char* url;
  int code;
};

TEST_F(HttpClientTest, UnusableAddressesFailWithTheirCode) {
  std::string closedPort;
  {
    // The server lives only in this block. Its address is kept, and once it is gone nothing
    // listens on that port, so connecting is refused.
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
    // Even an address that is rejected without a connection is reported through the failure
    // callback, and by that one event alone.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"failed"})) << c.url;
  }
  // Unlike the closed port, this server accepts the connection and then drops it without an
  // answer, which has a code of its own.
  TestHttpServer cutting([](const TestHttpRequest&) { return TestHttpResponse{.cut = true}; });
  auto result = HttpClient::performSynchronously({.url = cutting.url("/")});
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, kHttpErrorNetworkConnectionLost);
}

TEST_F(HttpClientTest, HeadAndRedirectsAndCookiesBothWays) {
  TestHttpServer server([](const TestHttpRequest& r) {
    // The Location is relative, so the client has to resolve it against the address it asked for;
    // the final URL below shows the result.
    if (r.target == "/old") return TestHttpResponse{302, {{"Location", "/new"}}, ""};
    return TestHttpResponse{
        200, {{"Content-Type", "video/mp4"}, {"Set-Cookie", "sid=abc; Path=/; Max-Age=3600"}}, std::string(1000, 'x')};
  });
  auto head = HttpClient::performSynchronously({.url = server.url("/old"), .method = "HEAD"});
  ASSERT_FALSE(head.error);
  EXPECT_EQ(head.response.statusCode, 200);
  EXPECT_EQ(head.response.url, server.url("/new"));
  // The length comes from the headers alone: an answer to HEAD states the size a GET would bring,
  // 1000 here, while its body stays empty.
  EXPECT_EQ(head.response.expectedContentLength(), 1000);
  EXPECT_TRUE(head.body.empty());

  auto second = HttpClient::performSynchronously({.url = server.url("/again")});
  // The cookie set during the HEAD request is sent by this separate request, so cookies outlast a
  // single call. Only name and value go back, not Path or Max-Age.
  EXPECT_EQ(server.requests().back().header("Cookie"), "sid=abc");
  EXPECT_EQ(second.body.size(), 1000u);
}

TEST_F(HttpClientTest, EveryRedirectAnswersCookiesAreStoredInOrderAndSentOnTheNextHop) {
  TestHttpServer server([](const TestHttpRequest& r) {
    if (r.target == "/login") {
      return TestHttpResponse{
          302, {{"Location", "/step"}, {"Set-Cookie", "sid=first"}, {"Set-Cookie", "seen=1"}}, "moved"};
    }
    if (r.target == "/step") return TestHttpResponse{303, {{"Location", "/home"}, {"Set-Cookie", "sid=second"}}, ""};
    return TestHttpResponse{200, {}, "home"};
  });
  // Goes through three hops: the POST to /login, then /step, then /home. The first two answers
  // each set cookies.
  auto result = HttpClient::performSynchronously({.url = server.url("/login"), .method = "POST", .body = "user=a"});
  ASSERT_FALSE(result.error);
  EXPECT_EQ(result.body, "home") << "a redirect's own page is not part of the answer";
  EXPECT_EQ(result.response.url, server.url("/home"));
  auto requests = server.requests();
  // Stops the test here if a hop is missing, since the lines below index up to requests[2].
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].header("Cookie"), "sid=first; seen=1");
  // A replaced cookie moves to the end: the store held sid=first and seen=1, and setting
  // sid=second puts sid behind seen.
  EXPECT_EQ(requests[2].header("Cookie"), "seen=1; sid=second");
  EXPECT_EQ(requests[2].method, "GET") << "a 303 goes on with a GET";
}

TEST_F(HttpClientTest, EndlessRedirectsFail) {
  // The server redirects /again to itself as well, so only the client's own bound on redirects can
  // end the request.
  TestHttpServer server([](const TestHttpRequest&) { return TestHttpResponse{302, {{"Location", "/again"}}, ""}; });
  auto result = HttpClient::performSynchronously({.url = server.url("/")});
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, kHttpErrorTooManyRedirects);
}

// The caller's credentials go along a redirect within the first origin only.
TEST_F(HttpClientTest, CredentialsDoNotFollowARedirectToAnotherOrigin) {
  // Declared before the other server, whose handler refers to it: locals are destroyed in reverse
  // order, so this one outlives that handler.
  TestHttpServer elsewhere([](const TestHttpRequest&) { return TestHttpResponse{200, {}, "elsewhere"}; });
  TestHttpServer server([&](const TestHttpRequest& r) {
    if (r.target == "/away") return TestHttpResponse{302, {{"Location", elsewhere.url("/landed")}}, ""};
    if (r.target == "/near") return TestHttpResponse{302, {{"Location", "/landed"}}, ""};
    return TestHttpResponse{200, {}, "here"};
  });
  // This Cookie header is given by the caller and does not come from the cookie store, so it is
  // bound to the first origin just like Authorization.
  const HttpHeaders credentials = {{"Authorization", "Bearer secret"}, {"Cookie", "own=1"}};
  auto near = HttpClient::performSynchronously({.url = server.url("/near"), .headers = credentials});
  EXPECT_EQ(near.body, "here");
  // The last request kept is the one to /landed, so this checks the hop after the redirect and not
  // the first one.
  EXPECT_EQ(server.requests().back().header("Authorization"), "Bearer secret");
  EXPECT_EQ(server.requests().back().header("Cookie"), "own=1");

  auto away = HttpClient::performSynchronously({.url = server.url("/away"), .headers = credentials});
  EXPECT_EQ(away.body, "elsewhere");
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  EXPECT_EQ(elsewhere.requests().back().header("Authorization"), std::nullopt);
  EXPECT_EQ(elsewhere.requests().back().header("Cookie"), std::nullopt);
}

namespace {
// Answers a Range request ("bytes=first-" or "bytes=first-last") with that part of `content`.
TestHttpResponse answerRange(const std::string& content, const TestHttpRequest& r) {
  auto range = r.header("Range");
  if (!range) return TestHttpResponse{200, {}, content};
  // For "bytes=10-19" the bounds are "10-19" and the dash is at 2, giving first 10 and last 19. A
  // suffix range such as "bytes=-500" is not handled: its empty first part makes stoul throw.
  auto bounds = range->substr(range->find('=') + 1);
  auto dash = bounds.find('-');
  size_t first = std::stoul(bounds.substr(0, dash));
  // An open range runs to the last byte: "1000-" ends right after its dash, so with 5000 bytes of
  // content last is 4999.
  size_t last = dash + 1 < bounds.size() ? std::stoul(bounds.substr(dash + 1)) : content.size() - 1;
  // Both ends are inclusive, hence the + 1: 10 to 19 is ten bytes, and 1000 to 4999 is 4000.
  auto part = content.substr(first, last - first + 1);
  auto contentRange =
      "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(content.size());
  return TestHttpResponse{206, {{"Content-Range", contentRange}}, part};
}

// Steps through the alphabet seven letters at a time (a, h, o, v, c, ...), repeating every 26
// bytes. A part taken from the wrong place therefore differs from the expected one unless it is
// off by a multiple of 26.
std::string patterned(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + (i * 7) % 26);
  return s;
}
}  // namespace

TEST_F(HttpClientTest, RangesFetchThePartToResumeFrom) {
  // Offset 1000 holds 'g' while offset 0 holds 'a', so an answer that ignored the range start
  // would not match.
  const std::string content = patterned(5000);
  TestHttpServer server([&](const TestHttpRequest& r) { return answerRange(content, r); });
  struct Case {
    HttpRequest::ByteRange range;
    const char* header;
    std::string expected;
  };
  const Case cases[] = {
      {{1000, std::nullopt}, "bytes=1000-", content.substr(1000)},
      {{10, 19}, "bytes=10-19", content.substr(10, 10)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    auto result = HttpClient::performSynchronously({.url = server.url("/file"), .range = c.range});
    ASSERT_FALSE(result.error);
    // Status 206 shows that the part came from the server; a plain 200 would have carried the
    // whole content.
    EXPECT_EQ(result.response.statusCode, 206);
    EXPECT_EQ(server.requests().back().header("Range"), c.header);
    EXPECT_EQ(result.body, c.expected);
  }
}

TEST_F(HttpClientTest, ProgressCountsBytesAgainstTheExpectedLength) {
  const std::string content = patterned(300000);
  TestHttpServer server([&](const TestHttpRequest&) { return TestHttpResponse{200, {}, content}; });
  Recorder recorder;
  std::vector<HttpProgress> reports;
  auto callbacks = recorder.callbacks();
  // Added to the Recorder's own callbacks, so the request still records its ending and wait()
  // keeps working.
  callbacks.onProgress = [&](const HttpProgress& p) { reports.push_back(p); };
  HttpClient::shared().start({.url = server.url("/big")}, callbacks);
  ASSERT_TRUE(recorder.wait());
  ASSERT_FALSE(reports.empty());
  // Reports may repeat a count but must not go back.
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_GE(reports[i].bytesReceived, reports[i - 1].bytesReceived);
  // The last report has to reach the full size, so a caller showing progress ends at 100 percent.
  EXPECT_EQ(reports.back().bytesReceived, 300000);
  EXPECT_EQ(reports.back().expectedBytesToReceive, 300000);
}

TEST_F(HttpClientTest, ASpeedLimitSlowsTheTransferDown) {
  const std::string content = patterned(3000000);
  TestHttpServer server([&](const TestHttpRequest&) { return TestHttpResponse{200, {}, content}; });
  auto started = std::chrono::steady_clock::now();
  auto result = HttpClient::performSynchronously({.url = server.url("/"), .maxBytesPerSecond = 3000000});
  auto elapsed = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(result.error);
  EXPECT_EQ(result.body, content);
  // libcurl reads what has arrived in bursts, then waits until the average is down to the limit.
  EXPECT_GE(elapsed, std::chrono::milliseconds(300)) << "3 MB at 3 MB/s (unlimited: a few ms)";
}

namespace {
// `text` compressed by zlib: windowBits 15 + 16 makes a gzip stream, 15 a zlib ("deflate") one.
std::string compressed(const std::string& text, int windowBits) {
  // Zeroed so that zlib uses its default allocator: it reads the allocation fields during
  // initialisation.
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the largest size a single pass can need with these settings, so the one
  // deflate call with Z_FINISH below completes and no loop is needed.
  std::string out(deflateBound(&stream, text.size()), '\0');
  // next_in is not const by default in zlib's header, though deflate only reads through it.
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  // The bound is usually larger than the result, so the spare bytes are cut off; left in, they
  // would trail the stream as zeros.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}
}  // namespace

TEST_F(HttpClientTest, CompressedAnswersAreDecoded) {
  const std::string page = "<html>" + std::string(20000, 'p') + "</html>";
  struct Case {
    const char* encoding;
    int windowBits;
  };
  for (const auto& c : {Case{"gzip", 15 + 16}, Case{"deflate", 15}}) {
    SCOPED_TRACE(c.encoding);
    TestHttpServer server([&](const TestHttpRequest& r) {
      auto accepted = r.header("Accept-Encoding").value_or("");
      // Compresses only when the client offered this encoding. Without the offer the page goes out
      // plain and the Content-Encoding check below fails, so the test covers the offer as well as
      // the decoding.
      if (accepted.find(c.encoding) == std::string::npos) return TestHttpResponse{200, {}, page};
      return TestHttpResponse{200, {{"Content-Encoding", c.encoding}}, compressed(page, c.windowBits)};
    });
    auto result = HttpClient::performSynchronously({.url = server.url("/page")});
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.body, page);
    // The header is kept although the body is already decoded, so its presence does not mean that
    // the body still needs decompressing.
    EXPECT_EQ(result.response.header("Content-Encoding"), c.encoding) << "the answer came compressed";
  }
}

TEST_F(HttpClientTest, UploadsFromAFileAndCountsSlowSendingAsActivity) {
  // With a slowdown of 1, 1 MiB at 512 KiB a second takes 2 s against a time-out of 1 s.
  const std::string content = patterned(1 << 20);
  auto path = home.path() / "upload.bin";
  ASSERT_TRUE(writeFileAtomically(path, content));
  TestHttpServer server([](const TestHttpRequest& r) {
    return TestHttpResponse{200, {}, std::to_string(r.body.size())};
  });
  Recorder recorder;
  HttpProgress last;
  auto callbacks = recorder.callbacks();
  // Each report overwrites the one before, so after the wait this holds the final totals.
  callbacks.onProgress = [&](const HttpProgress& p) { last = p; };
  // About 2 s of sending, twice the idle time-out: bytes going out are progress. A sanitizer
  // build stretches both alike, so that its slower server still answers within the time-out
  // once the body is in, and the sending still outlasts it twice.
  HttpClient::shared().start({.url = server.url("/upload"),
                              .method = "POST",
                              .timeoutSeconds = 1.0 * testsupport::kSlowdown,
                              .maxBytesPerSecond = (1 << 19) / testsupport::kSlowdown,
                              .bodyFile = path},
                             callbacks);
  ASSERT_TRUE(recorder.wait());
  ASSERT_EQ(recorder.events.back(), "finished") << (recorder.error ? recorder.error->message : "");
  EXPECT_EQ(server.requests().at(0).body, content);
  EXPECT_EQ(last.bytesSent, static_cast<long long>(content.size()));
  EXPECT_EQ(last.expectedBytesToSend, static_cast<long long>(content.size()));

  auto missing = HttpClient::performSynchronously(
      {.url = server.url("/upload"), .method = "POST", .bodyFile = home.path() / "missing.bin"});
  // A body file that cannot be found fails the request with its own code instead of sending an
  // empty body.
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->code, kHttpErrorFileDoesNotExist);
}

TEST_F(HttpClientTest, ALargeBodyToASlowReaderIsNotIdle) {
  const std::size_t bodySize = 8 << 20;
  const std::size_t sliceSize = 64 << 10;
  // The client's idle time-out, long enough that a loaded machine's pause in either thread stays
  // well inside it.
  const double idleSeconds = 3.0 * testsupport::kSlowdown;
  // Atomic because the peer's thread writes it while the test's thread reads it for the failure
  // message.
  std::atomic<std::size_t> bodyRead{0};
  // Reads the body a slice at a time, paced so that the whole takes half as long again as the
  // client's idle time-out, with nothing coming back until the end. Only the bytes going out show
  // the client that the exchange goes on.
  const auto pace = std::chrono::duration<double>(1.5 * idleSeconds * sliceSize / bodySize);
  testsupport::OneConnectionPeer reader([&](boost::asio::ip::tcp::socket& s) {
    boost::asio::streambuf buffer;
    boost::system::error_code ec;
    // Returns the length up to and including the blank line, but the buffer may already hold body
    // bytes read along with the head.
    std::size_t headerEnd = boost::asio::read_until(s, buffer, "\r\n\r\n", ec);
    if (ec) return;
    // Counts those early body bytes; without them the loop would wait for bytes that had already
    // come.
    std::size_t got = buffer.size() - headerEnd;
    buffer.consume(buffer.size());
    std::vector<char> slice(sliceSize);
    while (got < bodySize && !ec) {
      // Asks for no more than is left of the body. A full slice at the end could block for good,
      // as the client sends nothing more and waits for its answer.
      got += boost::asio::read(s, boost::asio::buffer(slice.data(), std::min(slice.size(), bodySize - got)), ec);
      bodyRead = got;
      std::this_thread::sleep_for(pace);
    }
    boost::asio::write(s, boost::asio::buffer(std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")), ec);
  });
  auto started = std::chrono::steady_clock::now();
  auto result = HttpClient::performSynchronously({.url = "http://127.0.0.1:" + std::to_string(reader.port()) + "/",
                                                  .method = "POST",
                                                  .body = std::string(bodySize, 'u'),
                                                  .timeoutSeconds = idleSeconds});
  auto elapsed = std::chrono::steady_clock::now() - started;
  // The message is evaluated only when the check fails, which is exactly when there is an error to
  // dereference.
  EXPECT_FALSE(result.error) << result.error->message << " after " << bodyRead << " bytes, "
                             << std::chrono::duration<double>(elapsed).count() << " s";
  EXPECT_EQ(result.body, "ok");
}

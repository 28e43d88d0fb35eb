// The network test against a loopback web service and rendering servers: the two profile
// requests, the port tests with the echoed pattern, their failure texts and the progress.
#include <gtest/gtest.h>

#include <atomic>

#include "common/CommonUtils.h"
#include "common/ServiceHost.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Device.h"
#include "session/service/NetworkTest.h"
#include "session/service/ProfileRequest.h"
#include "tests/peers/FloodServer.h"
#include "tests/peers/RenderingServer.h"
#include "tests/support/OneConnectionPeer.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

using namespace tandor;

namespace {

// The profile bodies give this same address as "h", which leads the port tests to the servers
// started here.
constexpr const char* kAddress = "127.0.9.1";

// Progress arrives as a fraction from 0 to 1, while currentPercentage() counts from 0 to 100.
// Completions are counted, not just flagged, so that a second report would be noticed.
struct Recorder : TestConnectionDelegate {
  std::vector<double> progress;
  int completions = 0;
  bool result = false;
  std::string reason;
  void testProgressPercentage(NetworkTest&, double fraction) override { progress.push_back(fraction); }
  void testCompletedResultReason(NetworkTest&, bool r, const std::string& why) override {
    ++completions;
    result = r;
    reason = why;
  }
};

// The web service: answers the profile requests in turn with the given bodies.
struct ProfileService {
  // Pass at least one body. Requests beyond the last body get that body again: with two bodies the
  // indexes run 0, 1, 1, and with a single body both profile requests receive the same answer.
  explicit ProfileService(std::vector<std::string> bodies)
      : replies(std::move(bodies)),
        server(
            [this](const testsupport::TestHttpRequest&) {
              std::size_t i = std::min<std::size_t>(count++, replies.size() - 1);
              return testsupport::TestHttpResponse{.status = 200, .body = replies[i]};
            },
            kAddress) {
    setServiceHost(server.hostAndPort());
  }
  // The server is declared last because its handler uses `replies` and `count`: both exist before
  // it starts and outlive it.
  std::vector<std::string> replies;
  std::atomic<std::size_t> count{0};
  testsupport::TestHttpServer server;
};

// Two things move a test forward: the run loop handles the socket events, and the manual clock
// triggers the timed steps. Waiting on the loop alone does not send the timed blocks or let a
// receive time-out pass.
struct NetworkTestFixture : ::testing::Test {
  testsupport::TempHome home;
  platform::ManualClock clock;
  platform::RunLoop& loop = platform::RunLoop::main();
  Recorder recorder;

  // The delegate is set before test() so that the very first progress value, 0, is recorded too.
  // The caller has to keep the returned object for as long as the test should run.
  std::unique_ptr<NetworkTest> start(NetworkTest::Ports ports) {
    auto test = std::make_unique<NetworkTest>(ports);
    test->setDelegate(&recorder);
    test->test();
    return test;
  }
  // Until the test leaves `phase` (or ends).
  bool leaves(NetworkTest& test, int phase) {
    return loop.runUntil([&] { return test.phase() != phase || recorder.completions > 0; }, testsupport::kPatience);
  }
  // The current port opens (both streams report), then its 50 blocks go out every 0.5 s.
  void opensAndSendsThePattern(NetworkTest& test) {
    // Phases 6 to 9 are the four port tests, and they index this table, so call this only in those
    // phases. In phase 7 the start is 55, and with one point for each of the two streams the wait
    // is for 57.
    static constexpr double kStart[] = {40, 55, 70, 85};
    double opened = kStart[test.phase() - 6] + 2;
    ASSERT_TRUE(loop.runUntil([&] { return test.currentPercentage() >= opened; }, testsupport::kPatience));
    // The clock moves only after both streams have opened. The 50 steps of 0.5 s make 25 s of test
    // time but take no real waiting.
    for (int block = 0; block < NetworkTest::kBlockCount; ++block) clock.advanceSeconds(NetworkTest::kPingInterval);
  }
  static int refusedPort() { return testsupport::closedLoopbackPort(); }
};

TEST(NetworkTestFormatTest, HeaderAndPattern) {
  EXPECT_EQ(NetworkTest::testHeader("102-ID", "iPad3,1"),
            "GET /qmtest\nappid:test\nmovieprofile:testmovieprofile\ntimecap:7500\ndropboxappid:1\nunicode:true\n"
            "interleave:true\nmovie:true\nsound:true\nfileidkey:\nfileid:\nuserid:102-ID\nr:\nt:\nkey:\nnl:\n"
            "dt:iPad3,1\n\n");
  platform::Data pattern(NetworkTest::kPatternLength + 5);
  // The cast wraps at 256, so byte 255 is followed by 0 again.
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i);
  EXPECT_TRUE(NetworkTest::matchesPattern(pattern, NetworkTest::kPatternLength));
  pattern.back() ^= 1;  // beyond the checked length
  EXPECT_TRUE(NetworkTest::matchesPattern(pattern, NetworkTest::kPatternLength));
  // Index 51199 holds 255, since 51200 is a multiple of 256. It lies within the checked length, so
  // changing it to 254 has to be noticed.
  pattern[51199] ^= 1;
  EXPECT_FALSE(NetworkTest::matchesPattern(pattern, NetworkTest::kPatternLength));
}

// One working port is enough for a successful result, while each refused port keeps its own
// reason. The ports are given in the order 80, 8081, 443, 40124, so the echoing server stands in
// for 8081 and is tested in phase 7.
TEST_F(NetworkTestFixture, OneEchoingPortCompletesWithTheOtherPortsReasons) {
  ProfileService service({R"({"r":"first","h":"127.0.9.1"})", R"({"r":"second"})"});
  peers::RenderingServer echo(kAddress, 0);
  auto test = start({refusedPort(), echo.port(), refusedPort(), refusedPort()});

  ASSERT_TRUE(loop.runUntil([&] { return test->phase() >= 7; }, testsupport::kPatience));  // port "80" refuses
  ASSERT_EQ(test->phase(), 7);
  opensAndSendsThePattern(*test);
  ASSERT_TRUE(leaves(*test, 7));
  // The two ports after 8081 refuse, so the rest of the test needs no clock steps.
  ASSERT_TRUE(loop.runUntil([&] { return recorder.completions > 0; }, testsupport::kPatience));

  EXPECT_EQ(recorder.completions, 1);
  EXPECT_TRUE(recorder.result);
  EXPECT_EQ(recorder.reason, "Completed");
  EXPECT_TRUE(test->success());
  EXPECT_TRUE(test->port8081Okay());
  EXPECT_FALSE(test->port80Okay() || test->port443Okay() || test->port40124Okay());
  EXPECT_EQ(test->port80failReason(), "error occurred");
  EXPECT_EQ(test->port443failReason(), "error occurred");
  EXPECT_EQ(test->port40124failReason(), "error occurred");
  EXPECT_EQ(test->hostName(), kAddress);

  // The server got the test header byte for byte.
  auto sessions = echo.sessions();
  ASSERT_EQ(sessions.size(), 1u);
  EXPECT_EQ(sessions[0].header, NetworkTest::testHeader(CommonUtils::getDeviceId(), platform::Device::model()));

  // Two profile requests, with and without a rendering host.
  ASSERT_EQ(service.server.requests().size(), 2u);
  // The first request asks for a rendering host and the second does not, which is why only the
  // first body carries "h".
  EXPECT_TRUE(service.server.requests()[0].target.ends_with("&host=YES"));
  EXPECT_TRUE(service.server.requests()[1].target.ends_with("&host=NO"));

  // Progress: each port test begins at its own value, whatever the one before reached.
  auto has = [&](double fraction) {
    return std::any_of(recorder.progress.begin(), recorder.progress.end(),
                       [&](double p) { return std::abs(p - fraction) < 1e-9; });
  };
  EXPECT_EQ(recorder.progress.front(), 0);
  EXPECT_TRUE(has(0.4) && has(0.55) && has(0.7) && has(0.85));
  // Port "8081" reached 55 + 2 opens + 50 blocks x 0.3 + 3 = 75 % before port "443" began at 70 %.
  auto at70 = std::find_if(recorder.progress.begin(), recorder.progress.end(),
                           [](double p) { return std::abs(p - 0.7) < 1e-9; });
  // Makes sure there is a value before the 0.7, since the next check steps back by one.
  ASSERT_NE(at70, recorder.progress.begin());
  EXPECT_NEAR(*(at70 - 1), 0.75, 1e-9);
}

TEST_F(NetworkTestFixture, RepeatedAnswerReportsACachingProxy) {
  // With a single body both requests get the same "r". A fresh answer would bring a different one,
  // so the repetition is taken as a cached reply, and its value is appended to the reason.
  ProfileService service({R"({"r":"same","h":"127.0.9.1"})"});
  auto test = start(NetworkTest::kSessionPorts);
  ASSERT_TRUE(loop.runUntil([&] { return recorder.completions > 0; }, testsupport::kPatience));
  EXPECT_FALSE(recorder.result);
  EXPECT_EQ(recorder.reason, "Caching proxy detected - same");
  EXPECT_EQ(test->error(), "Caching proxy detected - same");
}

TEST_F(NetworkTestFixture, ProfileRepliesThatStopTheTest) {
  struct Case {
    std::vector<std::string> bodies;
    std::string reason;
  };
  // Phase 2 in a reason refers to the first reply and phase 5 to the second, so the fourth case
  // needs a good first body to get that far. The oversized body is spaces followed by "{}", which
  // is still valid JSON, so only its size can cause the refusal.
  const Case cases[] = {
      {{"not json"}, "Corrupted json data returned"},
      {{R"({"h":"127.0.9.1"})"}, "invalid data from string - phase 2"},
      {{R"({"r":"x"})"}, "No host string returned - phase 2"},
      {{R"({"r":"x","h":"127.0.9.1"})", R"({"h":"127.0.9.1"})"}, "invalid data from string - phase 5"},
      // A body beyond the profile's limit is refused as it arrives, not gathered.
      {{std::string(ProfileRequest::kMaxReplyBytes + 1, ' ') + "{}"}, "Reply too large - phase 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Without the reset, the completion of the previous case would end the wait below at once.
    recorder = Recorder();
    ProfileService service(c.bodies);
    auto test = start(NetworkTest::kSessionPorts);
    ASSERT_TRUE(loop.runUntil([&] { return recorder.completions > 0; }, testsupport::kPatience));
    EXPECT_FALSE(recorder.result);
    EXPECT_EQ(recorder.reason, c.reason);
  }
}

// A connection that fails is reported with phase 0, unlike an unusable first reply, which is
// reported with phase 2.
TEST_F(NetworkTestFixture, UnreachableServiceFailsTheFirstRequest) {
  setServiceHost(std::string(kAddress) + ":" + std::to_string(refusedPort()));
  auto test = start(NetworkTest::kSessionPorts);
  ASSERT_TRUE(loop.runUntil([&] { return recorder.completions > 0; }, testsupport::kPatience));
  EXPECT_EQ(recorder.reason, "Connection failed - phase 0");
}

TEST_F(NetworkTestFixture, WrongByteAndSilentPeerGiveTheirReasons) {
  ProfileService service({R"({"r":"first","h":"127.0.9.1"})", R"({"r":"second"})"});
  peers::RenderingServer wrong(kAddress, 0);
  wrong.setTestEcho(peers::TestEcho::OneByteWrong);
  peers::RenderingServer silent(kAddress, 0);
  silent.setTestEcho(peers::TestEcho::Silent);
  // The first port returns the pattern with one wrong byte, the second accepts the data but
  // returns nothing, and the last two refuse.
  auto test = start({wrong.port(), silent.port(), refusedPort(), refusedPort()});

  ASSERT_TRUE(loop.runUntil([&] { return test->phase() == 6; }, testsupport::kPatience));
  opensAndSendsThePattern(*test);
  ASSERT_TRUE(leaves(*test, 6));
  EXPECT_EQ(test->port80failReason(), "Received pattern corrupted");

  opensAndSendsThePattern(*test);
  // The receive time-out counts from the last block. At 0.1 s before its end the port is still
  // being tested, and the remaining 0.1 s makes the test move on.
  clock.advanceSeconds(NetworkTest::kReceiveTimeout - 0.1);
  EXPECT_EQ(test->phase(), 7);
  clock.advanceSeconds(0.1);
  EXPECT_NE(test->phase(), 7);
  EXPECT_EQ(test->port8081failReason(), "Receive timeout");

  ASSERT_TRUE(loop.runUntil([&] { return recorder.completions > 0; }, testsupport::kPatience));
  EXPECT_EQ(recorder.completions, 1);
  EXPECT_FALSE(recorder.result);
  EXPECT_EQ(recorder.reason, "Cannot connect with any ports.");
  EXPECT_FALSE(test->port80Okay() || test->port8081Okay());
}

TEST_F(NetworkTestFixture, AnEchoThatNeverEndsIsReadOnlyAsFarAsThePattern) {
  ProfileService service({R"({"r":"first","h":"127.0.9.1"})", R"({"r":"second"})"});
  // The pattern's bytes over and over, as fast as the device takes them.
  std::string pattern;
  // One unit holds the bytes 0 to 255, so repeating it gives the same sequence as the expected
  // pattern.
  for (int i = 0; i < 256; ++i) pattern.push_back(static_cast<char>(i));
  peers::FloodServer endless(kAddress, 0, {.unit = pattern});
  auto test = start({endless.port(), refusedPort(), refusedPort(), refusedPort()});
  ASSERT_TRUE(loop.runUntil([&] { return test->phase() == 6; }, testsupport::kPatience));
  // The clock is not advanced here, so the port passes on the bytes received, without waiting for
  // all 50 blocks to go out.
  ASSERT_TRUE(leaves(*test, 6));
  EXPECT_TRUE(test->port80Okay()) << test->port80failReason();
}

}  // namespace

// A drawing session whose path to the server stops carrying bytes without breaking (a proxy that
// holds both sockets and forwards nothing): it reopens the connection once, telling its
// delegate, and ends with "Connection to server lost" when the reopened one fails too. On the
// manual clock: the silence limit and the delay before the reopening are the session's own.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/foundation/Clock.h"
#include "tests/peers/SilentProxy.h"
#include "tests/session/SessionViewFixture.h"
#include "tests/support/OneConnectionPeer.h"
#include "tests/support/SessionPort.h"

using namespace tandor;
using namespace sessiontest;

namespace silencetest {

// Hears the reopening besides what the recording delegate hears.
struct ResumeDelegate : RecordingDelegate {
  int resuming = 0;
  int resumed = 0;
  void sessionResuming(RemoteConnection&) override { ++resuming; }
  void sessionResumed(RemoteConnection&) override { ++resumed; }
};

class ServerSilenceTest : public SessionViewTest {
 protected:
  // A session through `proxy` that has drawn: the server's drawing start has arrived and the
  // first picture is on the screen.
  void startDrawingSession(peers::SilentProxy& proxy, const std::string& proxyAddress) {
    testsupport::useSessionPort(proxy.port());
    makeView();
    view->setDelegate(&resumeDelegate);
    view->start({{"h", proxyAddress}, {"appid", "test"}});
    ASSERT_TRUE(runUntil([&] { return resumeDelegate.sessionsStarted == 1; }));
    view->session().pictureShown();
    ASSERT_TRUE(view->session().isWatchingServer());
  }
  void advance(double seconds) {
    clock.advanceSeconds(seconds);
    platform::RunLoop::main().poll();
  }

  platform::ManualClock clock;
  ResumeDelegate resumeDelegate;
};

}  // namespace silencetest

using silencetest::ResumeDelegate;
using silencetest::ServerSilenceTest;

TEST_F(ServerSilenceTest, ASilentServerIsNoticedAndTheConnectionReopenedOnce) {
  peers::RenderingServer server("127.0.8.70", 0);
  server.setGreeting(peers::ServerScript().packet(1, ""));
  peers::SilentProxy proxy("127.0.8.71", server.address(), server.port());
  startDrawingSession(proxy, "127.0.8.71");
  proxy.silenceOpenConnections();

  // The pings go on all the while; nothing is said before the limit.
  advance(ServerSilenceWatch::kSilenceSeconds - 0.5);
  EXPECT_EQ(resumeDelegate.resuming, 0);
  advance(0.5);
  EXPECT_EQ(resumeDelegate.resuming, 1);
  EXPECT_TRUE(view->session().isResuming());
  EXPECT_FALSE(view->session().isOpen()) << "the silent connection is closed";
  EXPECT_FALSE(view->isTerminating());

  // The new connection opens after the delay, through a proxy that forwards it.
  advance(RemoteSession::kResumeDelaySeconds - 0.5);
  EXPECT_EQ(proxy.connections(), 1u);
  advance(0.5);
  ASSERT_TRUE(runUntil([&] { return resumeDelegate.resumed == 1; }));
  ASSERT_TRUE(runUntil([&] { return server.sessions().size() == 2 && server.sessions()[1].header; }));
  ASSERT_TRUE(runUntil([&] { return resumeDelegate.sessionsStarted == 2; })) << "the server draws again";
  EXPECT_FALSE(view->session().isResuming());
  EXPECT_TRUE(resumeDelegate.reasons.empty());

  // Bytes came after the reopening: the next silence gets its own reopening.
  proxy.silenceOpenConnections();
  advance(ServerSilenceWatch::kSilenceSeconds);
  EXPECT_EQ(resumeDelegate.resuming, 2);
  EXPECT_TRUE(resumeDelegate.reasons.empty());
}

// The reopened connection fails: the session ends as a lost connection, once.
TEST_F(ServerSilenceTest, AFailedReopeningEndsTheSessionAsALostConnection) {
  struct Case {
    const char* name;
    // Makes the reopened connection fail, after the first one has gone silent.
    std::function<void(peers::SilentProxy&)> breakPath;
    double secondsToFail;
  };
  const Case cases[] = {
      {"the new connection is held silent", [](peers::SilentProxy& proxy) { proxy.silenceEverything(); },
       ServerSilenceWatch::kSilenceSeconds},
      {"the new connection is refused",
       [](peers::SilentProxy& proxy) {
         proxy.silenceOpenConnections();
         testsupport::useSessionPort(static_cast<unsigned short>(testsupport::closedLoopbackPort()));
       },
       0},
  };
  unsigned short address = 72;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    resumeDelegate = ResumeDelegate{};
    const std::string proxyAddress = "127.0.8." + std::to_string(address++);
    peers::RenderingServer server("127.0.8." + std::to_string(address++), 0);
    server.setGreeting(peers::ServerScript().packet(1, ""));
    peers::SilentProxy proxy(proxyAddress, server.address(), server.port());
    startDrawingSession(proxy, proxyAddress);
    c.breakPath(proxy);
    advance(ServerSilenceWatch::kSilenceSeconds);
    ASSERT_EQ(resumeDelegate.resuming, 1);
    advance(RemoteSession::kResumeDelaySeconds);
    if (c.secondsToFail > 0) {
      ASSERT_TRUE(runUntil([&] { return proxy.connections() == 2; }));
      advance(c.secondsToFail - 0.5);
      EXPECT_TRUE(resumeDelegate.reasons.empty());
      advance(0.5);
    }
    ASSERT_TRUE(runUntil([&] { return !resumeDelegate.reasons.empty(); }));
    EXPECT_EQ(resumeDelegate.reasons, std::vector<std::string>{EndReason::kConnectionLost});
    EXPECT_EQ(resumeDelegate.resuming, 1) << "one reopening only";
    EXPECT_TRUE(view->isTerminating());
    view.reset();
    platform::RunLoop::main().poll();
  }
}

// Silence before the server drew, and the user's own end while the session waits to reopen.
TEST_F(ServerSilenceTest, OnlyADrawingSessionIsWatchedAndAnEndDuringTheWaitIsFinal) {
  peers::RenderingServer server("127.0.8.80", 0);
  server.setGreeting(peers::ServerScript().packet(1, ""));
  peers::SilentProxy proxy("127.0.8.81", server.address(), server.port());
  testsupport::useSessionPort(proxy.port());
  makeView();
  view->setDelegate(&resumeDelegate);
  view->start({{"h", "127.0.8.81"}, {"appid", "test"}});
  ASSERT_TRUE(runUntil([&] { return resumeDelegate.sessionsStarted == 1; }));
  proxy.silenceOpenConnections();
  advance(ServerSilenceWatch::kSilenceSeconds * 2);
  EXPECT_EQ(resumeDelegate.resuming, 0) << "no picture yet: the wait for one is not a silence";
  EXPECT_FALSE(view->session().isWatchingServer());

  view->session().pictureShown();
  advance(ServerSilenceWatch::kSilenceSeconds);
  ASSERT_EQ(resumeDelegate.resuming, 1);
  view->terminateConnection(EndReason::kUserInitiated);
  advance(RemoteSession::kResumeDelaySeconds * 2);
  EXPECT_EQ(proxy.connections(), 1u) << "an ended session opens nothing";
  EXPECT_EQ(resumeDelegate.reasons, std::vector<std::string>{EndReason::kUserInitiated});
}

// A server that says its video stops ("ve") may then stay silent; its next video is watched again.
TEST_F(ServerSilenceTest, AServerThatStopsItsVideoMayBeSilentUntilItsNextVideo) {
  peers::RenderingServer server("127.0.8.82", 0);
  server.setGreeting(peers::ServerScript().packet(1, ""));
  peers::SilentProxy proxy("127.0.8.83", server.address(), server.port());
  startDrawingSession(proxy, "127.0.8.83");
  server.play(peers::ServerScript().command("ve").command("later"));
  ASSERT_TRUE(runUntil([&] { return !resumeDelegate.commands.empty(); }));  // "ve" was read before it
  EXPECT_FALSE(view->session().isWatchingServer());
  advance(ServerSilenceWatch::kSilenceSeconds * 3);
  EXPECT_EQ(resumeDelegate.resuming, 0);

  server.play(peers::ServerScript().packet(4, std::string(16, '\0')));
  ASSERT_TRUE(runUntil([&] { return view->session().isWatchingServer(); }));
  advance(ServerSilenceWatch::kSilenceSeconds);
  EXPECT_EQ(resumeDelegate.resuming, 1);
}

// A main thread held up past the silence time (a machine too busy) has not read what the server
// sent meanwhile: the watch lets the run loop read it before it calls the server silent. A
// server silent all the while is still called silent, a moment later. On the real clock, which
// alone runs on while the loop is held up.
TEST(ServerSilenceWatchTest, AHeldUpMainThreadReadsWhatArrivedBeforeCallingTheServerSilent) {
  constexpr double kSilence = 0.5;
  for (const bool bytesWaiting : {true, false}) {
    SCOPED_TRACE(bytesWaiting ? "bytes wait unread" : "nothing arrived");
    int silences = 0;
    ServerSilenceWatch watch(kSilence);
    watch.start([&] { ++silences; });
    std::this_thread::sleep_for(std::chrono::duration<double>(kSilence + ServerSilenceWatch::kHeldUpSeconds + 0.2));
    platform::RunLoop::main().poll();
    EXPECT_EQ(silences, 0) << "the late look waits for the reads";
    if (bytesWaiting) watch.heard();
    const auto readAt = platform::Clock::now();
    ASSERT_TRUE(runUntil([&] { return silences == 1; }));
    if (bytesWaiting) {
      EXPECT_GE(platform::toSeconds(platform::Clock::now() - readAt), kSilence) << "counted from the bytes read";
    }
  }
}

// How a session view keeps its session and how it ends: pings, the wait for the first byte, the
// inactivity reminder and its countdown on the manual clock, and every end reason reported once.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/ServiceHost.h"
#include "platform/audio/SystemSound.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/peers/ProductWebService.h"
#include "tests/session/SessionViewFixture.h"
#include "tests/support/SessionPort.h"

using namespace tandor;
using namespace sessiontest;

namespace {

// Looks only at the newest session and counts its messages of type 10. Before the first connection
// it gives 0, so it can be polled from the start.
std::size_t pingsReceived(const peers::RenderingServer& server) {
  auto sessions = server.sessions();
  if (sessions.empty()) return 0;
  return static_cast<std::size_t>(std::count_if(sessions.back().messages.begin(), sessions.back().messages.end(),
                                                [](const peers::ReceivedMessage& m) { return m.type == 10; }));
}

}  // namespace

TEST(RemoteConnectionSettings, InactivityLimitIsClampedAndDefaultsToTenMinutes) {
  struct Case {
    std::optional<platform::Value> setting;
    int seconds;
  };
  // 600 is both the default and the lower limit, so an absent setting, 300 and unreadable text all
  // end there. 9000 is cut to 7200, 1800.9 loses its fraction, and text holding a number counts as
  // that number.
  const Case cases[] = {
      {std::nullopt, 600},
      {platform::Value(300L), 600},
      {platform::Value(9000L), 7200},
      {platform::Value(1800.9), 1800},
      {platform::Value("2400"), 2400},
      {platform::Value("soon"), 600},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RemoteSession::inactiveTimeoutFor(c.setting), c.seconds)
        << (c.setting ? c.setting->stringValue().value_or("?") : "absent");
  }
}

TEST(RemoteConnectionSettings, PortFollowsThePortSetting) {
  struct Case {
    std::optional<platform::Value> setting;
    int port;
  };
  // An absent setting is not the same as a stored 0: the first gives 80, the second 8081. Values
  // outside the known choices, negative ones included, share 40124.
  const Case cases[] = {{std::nullopt, 80},         {platform::Value(0L), 8081},  {platform::Value(1L), 80},
                        {platform::Value(2L), 443}, {platform::Value(7L), 40124}, {platform::Value(-1L), 40124}};
  for (const auto& c : cases) EXPECT_EQ(RemoteSession::portFor(c.setting), c.port);
}

// TANDOR_SESSION_PORT, when it holds a port number, takes the place of the stored setting's port.
TEST(RemoteConnectionSettings, AChosenSessionPortInTheEnvironmentOvertakesTheSetting) {
  testsupport::TempHome home;
  // With 2 stored the setting's port is 443, so a row below that expects 443 shows that the
  // environment's value was passed over.
  platform::UserDefaults::standard().setInteger("QuilmPortValue", 2);
  struct Case {
    const char* chosen;  // nullptr: not set
    int port;
  };
  // Only a whole number from 1 to 65535 is taken. Zero, 65536, a sign or a letter on either side
  // of the digits leaves the setting in force.
  const Case cases[] = {{nullptr, 443}, {"5000", 5000}, {"65535", 65535}, {"", 443},   {"0", 443},
                        {"65536", 443}, {"-80", 443},   {"80x", 443},     {"x80", 443}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen ? c.chosen : "(not set)");
    if (c.chosen) {
      ::setenv("TANDOR_SESSION_PORT", c.chosen, 1);
    } else {
      ::unsetenv("TANDOR_SESSION_PORT");
    }
    EXPECT_EQ(RemoteSession::sessionPort(), c.port);
  }
  ::unsetenv("TANDOR_SESSION_PORT");
}

TEST_F(SessionViewTest, PingsEverySecondAndEndsWhenNoByteCameWithinThirtySeconds) {
  platform::ManualClock clock;
  peers::RenderingServer server("127.0.8.3", 0);
  testsupport::useSessionPort(server.port());
  makeView();
  startAgainst(server);
  ASSERT_TRUE(runUntil([&] { return !server.sessions().empty() && server.sessions()[0].header; }));
  // The clock moves by itself but the pings travel over real TCP, so each step waits for its ping
  // to arrive before the next second begins.
  for (std::size_t second = 1; second <= 3; ++second) {
    clock.advanceSeconds(1.0);
    ASSERT_TRUE(runUntil([&] { return pingsReceived(server) == second; })) << "after " << second << " s";
  }
  // 3 + 26.9 = 29.9 s without a byte from the server, just inside the limit; the 0.1 s that
  // follows completes the 30.
  clock.advanceSeconds(26.9);
  platform::RunLoop::main().poll();
  EXPECT_TRUE(delegate.reasons.empty());
  clock.advanceSeconds(0.1);
  // No run loop turn is needed here: the end is reported from within the clock's advance.
  EXPECT_EQ(delegate.reasons, std::vector<std::string>{EndReason::kNoByteAfterRetries});
  ASSERT_TRUE(runUntil([&] { return server.sessions()[0].closedByPeer; }));
  // Counted after the server has seen the close, so that pings still under way at the end are not
  // mistaken for later ones.
  auto pings = pingsReceived(server);
  clock.advanceSeconds(5);
  platform::RunLoop::main().poll();
  EXPECT_EQ(pingsReceived(server), pings) << "the pings stop with the session";
}

TEST_F(SessionViewTest, AByteWithinThirtySecondsKeepsTheSession) {
  platform::ManualClock clock;
  peers::RenderingServer server("127.0.8.4", 0);
  testsupport::useSessionPort(server.port());
  makeView();
  startAgainst(server);
  ASSERT_TRUE(runUntil([&] { return !server.sessions().empty() && server.sessions()[0].header; }));
  // One second before the wait would run out. The byte that arrives now settles it, and the 10 s
  // further on lead to 39 s, well past the limit.
  clock.advanceSeconds(29);
  server.play(peers::ServerScript().command("ui").command("later"));
  ASSERT_TRUE(runUntil([&] { return !delegate.commands.empty(); }));  // "ui" was read before it
  clock.advanceSeconds(10);
  EXPECT_TRUE(delegate.reasons.empty());
  EXPECT_FALSE(view->isTerminating());
}

TEST_F(SessionViewTest, InactivityShowsTheReminderAndTheCountdownEndsTheSessionUnlessTouched) {
  platform::ManualClock clock;
  peers::RenderingServer server("127.0.8.5", 0);
  testsupport::useSessionPort(server.port());
  server.setGreeting(peers::ServerScript().command("ui").command("later"));
  makeView();
  ASSERT_EQ(view->inactiveTimeout(), 600);
  startAgainst(server);
  // The server's bytes must be read before the clock moves, or the thirty-second wait for the
  // first byte would end the session long before the reminder is due.
  ASSERT_TRUE(runUntil([&] { return !delegate.commands.empty(); }));  // "ui" was read before it

  clock.advanceSeconds(599);
  EXPECT_FALSE(view->hasCountDownTimer());
  clock.advanceSeconds(1);
  ASSERT_TRUE(view->hasCountDownTimer()) << "the reminder starts after 600 s";
  EXPECT_FALSE(view->reminderView()->isHidden());
  ASSERT_FALSE(platform::SystemSound::played().empty());
  EXPECT_EQ(platform::SystemSound::played().back().filename(), "beep-8.wav");
  // The reminder is visible from its first moment but fades in: one second later it has its full
  // opacity of 0.7.
  clock.advanceSeconds(1);
  EXPECT_DOUBLE_EQ(view->reminderView()->alpha(), 0.7);

  // A touch during the countdown keeps the session and fades the reminder out.
  clock.advanceSeconds(100);
  // The touch comes 101 s into the 120 s countdown. The countdown is gone at once, while the view
  // is hidden only when its one-second fade has ended.
  view->resetInterationTimer();
  EXPECT_FALSE(view->hasCountDownTimer());
  clock.advanceSeconds(1.0);
  EXPECT_TRUE(view->reminderView()->isHidden());
  // A countdown that had survived the touch would have run out 19 s after it, so these 120 s would
  // show it.
  clock.advanceSeconds(120);
  EXPECT_TRUE(delegate.reasons.empty());

  // The full limit again, then the countdown runs out.
  clock.advanceSeconds(600 - 121);
  // The limit counts from the touch: 1 + 120 s had passed since then, and 479 more make 600.
  ASSERT_TRUE(view->hasCountDownTimer());
  clock.advanceSeconds(119);
  EXPECT_TRUE(delegate.reasons.empty());
  clock.advanceSeconds(1);
  EXPECT_EQ(delegate.reasons, std::vector<std::string>{EndReason::kInactivityTimeout});
  EXPECT_FALSE(view->reminderView()) << "the reminder goes with the inactivity timeout";
  // The ended session is watched for longer than the 600 s limit. A timer started again by the
  // touch would sound another beep in that time.
  auto beeps = platform::SystemSound::played().size();
  view->resetInterationTimer();  // a touch on the ended session starts no new reminder
  clock.advanceSeconds(800);
  EXPECT_EQ(platform::SystemSound::played().size(), beeps);
  EXPECT_EQ(delegate.reasons.size(), 1u);
}

TEST_F(SessionViewTest, TheServersReminderCommandStartsTheCountdownAtOnce) {
  platform::ManualClock clock;
  peers::RenderingServer server("127.0.8.6", 0);
  testsupport::useSessionPort(server.port());
  server.setGreeting(peers::ServerScript().command("rm"));
  makeView();
  startAgainst(server);
  // The clock stands still until the command has been read, so the 120 s below are the countdown's
  // whole length, with no 600 s of inactivity before it.
  ASSERT_TRUE(runUntil([&] { return view->hasCountDownTimer(); }));
  clock.advanceSeconds(120);
  EXPECT_EQ(delegate.reasons, std::vector<std::string>{EndReason::kInactivityTimeout});
}

// Each way a session ends, with the reason the delegate hears once.
TEST_F(SessionViewTest, EachEndIsReportedOnceWithItsReason) {
  struct Case {
    const char* name;
    peers::ServerScript script;  // empty: the test ends the session itself
    const char* reason;
  };
  // The "later" behind each bad packet is a probe: it must not reach the delegate, which shows
  // that reading stops at the packet that broke the rules.
  const std::vector<Case> cases = {
      {"close before any picture", peers::ServerScript().command("ui").close(), EndReason::kUnableToConnect},
      {"channel 0", peers::ServerScript().packet(0, "x").command("later"), EndReason::kPacketError},
      {"channel 5", peers::ServerScript().packet(5, "x").command("later"), EndReason::kPacketError},
      {"channel 8", peers::ServerScript().packet(8, "").command("later"), EndReason::kPacketError},
      {"user", peers::ServerScript(), EndReason::kUserInitiated},
  };
  int address = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    delegate = {};
    peers::RenderingServer server("127.0.8." + std::to_string(address++), 0);
    testsupport::useSessionPort(server.port());
    makeView();
    if (!c.script.steps().empty()) server.play(c.script);
    startAgainst(server);
    // The user's case must wait for the header too: disconnecting then ends a connection the
    // server has really seen, and its close can be checked below.
    ASSERT_TRUE(runUntil([&] { return !server.sessions().empty() && server.sessions()[0].header; }));
    if (c.script.steps().empty()) view->disconnect();
    ASSERT_TRUE(runUntil([&] { return !delegate.reasons.empty(); }));
    // Whatever follows (the server's close, a second end) reports nothing more.
    view->terminateConnection("another reason");
    // A report that must not come cannot be waited for, so the loop runs for a fixed time in which
    // late events can arrive.
    platform::RunLoop::main().runFor(std::chrono::milliseconds(50));
    EXPECT_EQ(delegate.reasons, std::vector<std::string>{c.reason});
    EXPECT_TRUE(delegate.commands.empty()) << "nothing is read after the end: " << delegate.commands.size();
    // In the first case the server closes the connection itself, so there is no close by the
    // device to wait for.
    if (c.reason != EndReason::kUnableToConnect) {
      EXPECT_TRUE(runUntil([&] { return server.sessions()[0].closedByPeer; })) << "the device closes its end";
    }
  }
}

TEST_F(SessionViewTest, AFailedSessionRequestEndsWithConnectionFailed) {
  peers::ProductWebService service("127.0.8.40");
  // The reply is well-formed JSON but has no "h", the key that names the rendering server. The
  // request itself is answered; it is the missing host that ends the connection.
  service.setProfileReply("{\"no\":\"host\"}");
  setServiceHost(service.hostAndPort());
  makeView();
  std::vector<std::string> messages;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "showMessageView",
      [&](const platform::Notification& n) { messages.push_back(n.userInfo.at("message").string()); });
  view->startFlashConnection();
  EXPECT_TRUE(view->isInConnection());
  // Checked before the run loop turns: the message is posted while startFlashConnection is still
  // running.
  EXPECT_EQ(messages, std::vector<std::string>{"Processing file for viewing & editing..."});
  ASSERT_TRUE(runUntil([&] { return !delegate.reasons.empty(); }));
  EXPECT_EQ(delegate.reasons, std::vector<std::string>{EndReason::kConnectionFailed});
  EXPECT_FALSE(view->isInConnection());
}

TEST_F(SessionViewTest, TheSessionRequestLeadsToTheRenderingServer) {
  peers::RenderingServer server("127.0.8.41", 0);
  testsupport::useSessionPort(server.port());
  peers::ProductWebService service("127.0.8.41");
  // The reply gives only the host. The port comes from useSessionPort, which is why the two
  // servers can share one address.
  service.setProfileReply("{\"h\":\"127.0.8.41\",\"u\":\"me\"}");
  setServiceHost(service.hostAndPort());
  makeView();
  view->startFlashConnection();
  ASSERT_TRUE(runUntil([&] { return !server.sessions().empty() && server.sessions()[0].header; }));
  EXPECT_EQ(view->host(), "127.0.8.41");
}

TEST_F(SessionViewTest, ADelegateThatLetsGoOfTheViewInsideTheEndCallIsSafe) {
  // Records the reason first and then drops the fixture's own pointer to the view, while the view
  // is still in the middle of its call to the delegate.
  struct Releasing : RecordingDelegate {
    std::shared_ptr<UIRemoteViewBrowser>* owner = nullptr;
    void connectionHasTerminatedWithReason(RemoteConnection& sender, const std::string& reason) override {
      RecordingDelegate::connectionHasTerminatedWithReason(sender, reason);
      owner->reset();
    }
  } releasing;
  peers::RenderingServer server("127.0.8.42", 0);
  testsupport::useSessionPort(server.port());
  server.play(peers::ServerScript().packet(9, "bad").command("ui"));
  makeView();
  // A weak pointer watches without owning, so it expires only if nothing else, such as a pending
  // handler, keeps the view alive for good.
  std::weak_ptr<UIRemoteViewBrowser> watched = view;
  releasing.owner = &view;
  view->setDelegate(&releasing);
  startAgainst(server);
  ASSERT_TRUE(runUntil([&] { return watched.expired(); }));
  EXPECT_EQ(releasing.reasons, std::vector<std::string>{EndReason::kPacketError});
}

// The newer engine's session with no view at all: it speaks the protocol with the scripted
// rendering server over real TCP, hands what is the view's to its listener, counts the user's
// inactivity and ends once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/Clock.h"
#include "session/RemoteSession.h"
#include "tests/session/SessionViewFixture.h"
#include "tests/support/SessionPort.h"

using namespace tandor;
using sessiontest::commandsSent;

namespace {

// Records every call in order, as one line each.
struct RecordingListener : RemoteSessionListener {
  std::vector<std::string> calls;
  // Kept apart from `calls`, which notes only that the end came, so that a test can check the
  // order and the reason separately.
  std::vector<std::string> endReasons;
  void sessionDrawStarted() override { calls.push_back("draw"); }
  void sessionCommandReceived(const tandor::ServerCommand& command) override {
    calls.push_back("command " + command.line);
  }
  void sessionShowKeyboard() override { calls.push_back("show keyboard"); }
  void sessionHideKeyboard() override { calls.push_back("hide keyboard"); }
  void sessionServerMessage(const std::string& text) override { calls.push_back("message " + text); }
  void sessionReminderStarted() override { calls.push_back("reminder"); }
  void sessionReminderCancelled() override { calls.push_back("reminder cancelled"); }
  void sessionEnding() override { calls.push_back("ending"); }
  void sessionEnded(const std::string& reason) override {
    calls.push_back("ended");
    endReasons.push_back(reason);
  }
  void sessionEndedForInactivity() override { calls.push_back("ended for inactivity"); }
};

class RemoteSessionTest : public testing::Test {
 protected:
  testsupport::TempHome home;
  // A member of the fixture, so it outlives the session each test creates as a local with a
  // reference to it.
  RecordingListener listener;
};

TEST_F(RemoteSessionTest, ASessionWithoutAViewSpeaksTheProtocolAndHandsTheViewsPartToItsListener) {
  peers::RenderingServer server("127.0.8.41", 0);
  testsupport::useSessionPort(server.port());
  RemoteSession session(listener);
  // The width of 2046 reaches the server as 2048, while 1536 stays as it is.
  session.sendResizeWithXAndYAndWidthAndHeight(7, 10, 2046, 1536);  // waits behind the header
  // "sk", "hk" and "mg" each have a listener call of their own, and the message loses its prefix.
  // "ld" means nothing to the session, so its line is handed on whole.
  server.play(peers::ServerScript().packet(1, "").command("sk").command("mgHello").command("ld").command("hk"));
  session.start({{"h", server.address()}, {"appid", "test"}});
  EXPECT_TRUE(session.isOpen());
  EXPECT_EQ(session.host(), server.address());
  ASSERT_TRUE(runUntil([&] { return listener.calls.size() >= 5; }));
  EXPECT_EQ(listener.calls,
            (std::vector<std::string>{"draw", "show keyboard", "message Hello", "command ld", "hide keyboard"}));

  EXPECT_TRUE(session.sendCommand("gohttp://example.test/"));
  ASSERT_TRUE(runUntil([&] { return !commandsSent(server).empty(); }));
  auto sessions = server.sessions();
  ASSERT_TRUE(sessions[0].header);
  EXPECT_EQ(sessions[0].decodeError, "");
  ASSERT_FALSE(sessions[0].messages.empty());
  // The resize was asked for before start, yet it is the first message behind the header: queued
  // messages keep their place ahead of later ones.
  EXPECT_EQ(sessions[0].messages.front(), (peers::ReceivedMessage{12, {7, 10, 2048, 1536}, ""}));
  // The drawing start made the session send nothing by itself. The "pk" that a view answers with
  // is the view's part, so only the test's own command is here.
  EXPECT_EQ(commandsSent(server), std::vector<std::string>{"gohttp://example.test/"});

  // No picture was shown: the server's close is a failed connection, reported once.
  server.play(peers::ServerScript().close());
  ASSERT_TRUE(runUntil([&] { return !listener.endReasons.empty(); }));
  // A second end with another reason changes nothing: the list still holds the first reason alone.
  session.terminateConnection(EndReason::kUserInitiated);
  EXPECT_EQ(listener.endReasons, std::vector<std::string>{EndReason::kUnableToConnect});
  EXPECT_TRUE(session.isTerminating());
  EXPECT_FALSE(session.sendCommand("rl")) << "an ended session sends nothing";
}

TEST_F(RemoteSessionTest, AfterTheFirstPictureTheServersCloseIsALostConnection) {
  peers::RenderingServer server("127.0.8.42", 0);
  testsupport::useSessionPort(server.port());
  RemoteSession session(listener);
  session.start({{"h", server.address()}});
  ASSERT_TRUE(runUntil([&] { return !server.sessions().empty(); }));
  // With no view to draw, the test reports the picture itself. This alone turns the reason for the
  // same server close from kUnableToConnect into kConnectionLost.
  session.pictureShown();
  EXPECT_TRUE(session.hasFirstDraw());
  server.play(peers::ServerScript().close());
  ASSERT_TRUE(runUntil([&] { return !listener.endReasons.empty(); }));
  EXPECT_EQ(listener.endReasons, std::vector<std::string>{EndReason::kConnectionLost});
  // The end clears the mark, so it must be read before the session ends.
  EXPECT_FALSE(session.hasFirstDraw());
}

TEST_F(RemoteSessionTest, InactivityStartsTheCountdownThatActivityCancelsAndThatEndsTheSession) {
  platform::ManualClock clock;
  // Never started: the inactivity count runs from construction and needs no connection, and no
  // wait for a first byte gets in its way.
  RemoteSession session(listener);
  ASSERT_EQ(session.inactiveTimeout(), RemoteSession::kDefaultInactiveTimeout);

  clock.advanceSeconds(RemoteSession::kDefaultInactiveTimeout - 1);
  session.resetInterationTimer();  // activity before the limit restarts it
  // With the limit at 600 s, 599 + 599 = 1198 s have now passed without a reminder, because the
  // activity in between began the count afresh.
  clock.advanceSeconds(RemoteSession::kDefaultInactiveTimeout - 1);
  EXPECT_TRUE(listener.calls.empty());
  clock.advanceSeconds(1);
  EXPECT_EQ(listener.calls, std::vector<std::string>{"reminder"});
  EXPECT_TRUE(session.hasCountDownTimer());

  session.resetInterationTimer();
  EXPECT_FALSE(session.hasCountDownTimer());
  EXPECT_EQ(listener.calls.back(), "reminder cancelled");

  listener.calls.clear();
  // One advance spans both periods, 600 + 120 = 720 s. The countdown begins partway through it and
  // still runs out within it.
  clock.advanceSeconds(RemoteSession::kDefaultInactiveTimeout + RemoteSession::kCountDownSeconds);
  // The order is part of the contract: "ending" comes before the reason is given, and the call
  // special to inactivity comes last.
  EXPECT_EQ(listener.calls, (std::vector<std::string>{"reminder", "ending", "ended", "ended for inactivity"}));
  EXPECT_EQ(listener.endReasons, std::vector<std::string>{EndReason::kInactivityTimeout});
  session.resetInterationTimer();
  // 1200 s would be enough for another reminder and its whole countdown, so a timer that was left
  // or started again would add calls.
  clock.advanceSeconds(2 * RemoteSession::kDefaultInactiveTimeout);
  EXPECT_EQ(listener.calls.size(), 4u) << "an ended session keeps no timers";
}

}  // namespace

// The session's transport alone, against the scripted rendering server: messages queued before
// the connection wait behind the header, packets reach the handler, a bad packet stops the
// reading once, and the transport ends once.
#include "session/wire/SessionTransport.h"

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "session/wire/ClientMessage.h"
#include "session/wire/SessionHeader.h"
#include "tests/peers/RenderingServer.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/WireBytes.h"

using namespace tandor;

namespace {

// Takes both roles the transport needs, packet handler and delegate, which is why the tests pass
// the same object twice. It keeps commands and counts of the delegate's reports and ignores the
// other packets.
struct TransportRecorder : InterleavedPacketHandler, SessionTransportDelegate {
  std::vector<std::string> commands;
  int packetErrors = 0, ends = 0, bytesReports = 0, overfulls = 0;
  void drawStartReceived() override {}
  void audioReceived(std::span<const std::uint8_t>) override {}
  void commandReceived(const std::string& text) override { commands.push_back(text); }
  void videoReceived(std::span<const std::uint8_t>) override {}
  void proxyDataReceived(std::uint32_t, std::span<const std::uint8_t>) override {}
  void dnsRequestReceived(std::uint32_t, std::span<const std::uint8_t>) override {}

  // There is nothing to keep alive: in both tests the recorder is a local declared before the
  // transport, so it is destroyed after it.
  std::shared_ptr<void> keepAliveWhileHandling() override { return nullptr; }
  void transportHasBytes() override { ++bytesReports; }
  void transportPacketError() override { ++packetErrors; }
  void transportEnded() override { ++ends; }
  void transportOverfull() override { ++overfulls; }
};

using testsupport::bytesOf;

}  // namespace

TEST(SessionTransport, WritesInOrderBehindTheHeaderReadsPacketsAndEndsOnce) {
  testsupport::TempHome home;
  // The port is given as 0, so the one to connect to is read back from the server below.
  peers::RenderingServer server("127.0.10.4", 0);
  // The packet on channel 9 is the bad one. The command behind it shows whether reading really
  // stopped.
  server.setGreeting(peers::ServerScript().command("hello").packet(9, "bad").command("never read"));
  TransportRecorder recorder;
  SessionTransport transport(recorder, recorder);
  transport.push(ClientMessage::command("queued first"));
  // Goes in front of the command already queued, so the server sees the header first although it
  // was added second.
  transport.prepend(bytesOf(SessionHeader::build({{"appid", "a"}})));
  transport.open(server.address(), server.port());
  // Pushed after open without waiting for the connection, and must still come behind the first
  // command.
  transport.push(ClientMessage::command("then this"));
  transport.write();

  ASSERT_TRUE(runUntil([&] { return recorder.packetErrors == 1; }));
  EXPECT_EQ(recorder.commands, std::vector<std::string>{"hello"});
  // Sending has its own timing, so the test waits for both messages before it looks at their
  // order.
  ASSERT_TRUE(runUntil([&] { return !server.sessions().empty() && server.sessions()[0].messages.size() == 2; }));
  auto session = server.sessions()[0];
  EXPECT_TRUE(session.header);
  EXPECT_EQ(session.messages[0].data, "queued first");
  EXPECT_EQ(session.messages[1].data, "then this");

  EXPECT_TRUE(transport.end());
  // The first call ended the transport and returned true; a repeated call changes nothing and says
  // so with false.
  EXPECT_FALSE(transport.end());
  EXPECT_TRUE(transport.hasEnded());
  EXPECT_FALSE(transport.isOpen());
  transport.push(ClientMessage::command("after the end"));
  transport.write();
  // Waiting for the close first gives the late command its chance to arrive, so the count of two
  // below means it was dropped.
  ASSERT_TRUE(runUntil([&] { return server.sessions()[0].closedByPeer; }));
  EXPECT_EQ(server.sessions()[0].messages.size(), 2u);
  EXPECT_EQ(recorder.ends, 0) << "an end asked for by the owner is not reported back";
}

TEST(SessionTransport, BytesThatTheServerLeavesUnreadStayBoundedAndAreReportedOnce) {
  TransportRecorder recorder;
  // Never opened, so nothing drains the queue and its size depends on the pushes alone.
  SessionTransport transport(recorder, recorder);
  const std::string command(60000, 'c');
  // Pushes three times the limit, so many commands follow the one that overfills the queue. They
  // must neither grow it again nor cause a second report.
  for (std::size_t queued = 0; queued < 3 * SessionTransport::kMaxUnwrittenBytes; queued += command.size()) {
    transport.push(ClientMessage::command(command));
    ASSERT_LE(transport.pendingBytes(), SessionTransport::kMaxUnwrittenBytes);
  }
  EXPECT_EQ(recorder.overfulls, 1);
  EXPECT_EQ(transport.pendingBytes(), 0u) << "what a gone server would never read is let go";
}

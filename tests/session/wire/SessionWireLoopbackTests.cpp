// The wire format against the scripted rendering server over real TCP: the device's header and
// encoded messages as the server decodes them, and the server's scripted packets as the reader
// hands them on.
#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include "platform/foundation/RunLoop.h"
#include "session/wire/ClientMessage.h"
#include "session/wire/InterleavedPacketReader.h"
#include "session/wire/SessionHeader.h"
#include "tests/peers/RenderingServer.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

using namespace tandor;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// What the reader hands on; pieces of one stream that follow each other are joined, since TCP
// decides where they are cut.
struct Collector : InterleavedPacketHandler {
  std::vector<std::string> events;
  // The kind carries its trailing space, and for proxy data its id too, so bytes for proxy 9 never
  // join an entry of proxy 90. Only the last entry is looked at: when another event comes between
  // two pieces of one stream, the second piece starts a new entry, which keeps the order of
  // arrival visible.
  void piece(const std::string& kind, std::span<const std::uint8_t> b) {
    if (!events.empty() && events.back().starts_with(kind)) {
      events.back() += text(b);
    } else {
      events.push_back(kind + text(b));
    }
  }
  void drawStartReceived() override { events.push_back("draw"); }
  void audioReceived(std::span<const std::uint8_t> b) override { piece("audio ", b); }
  // Commands are pushed whole rather than through piece(), so two commands in a row stay two
  // entries.
  void commandReceived(const std::string& c) override { events.push_back("command " + c); }
  void videoReceived(std::span<const std::uint8_t> b) override { piece("video ", b); }
  void proxyDataReceived(std::uint32_t id, std::span<const std::uint8_t> b) override {
    piece("proxy " + std::to_string(id) + " ", b);
  }
  void dnsRequestReceived(std::uint32_t port, std::span<const std::uint8_t> b) override {
    events.push_back("dns " + std::to_string(port) + " " + text(b));
  }
  static std::string text(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }
};

// A blocking device-side connection for the test.
struct Device {
  // The socket is built on the context, so context must stay declared before socket. This connect
  // overload throws on failure, which fails the test at once.
  explicit Device(const peers::RenderingServer& server) : socket(context) {
    socket.connect(tcp::endpoint(asio::ip::make_address(server.address()), server.port()));
  }
  void send(const std::string& bytes) { asio::write(socket, asio::buffer(bytes)); }
  void send(const platform::Data& bytes) { asio::write(socket, asio::buffer(bytes)); }
  // Reads until the connection ends, feeding the reader as bytes arrive.
  InterleavedPacketReader::Status readToEnd(InterleavedPacketReader& reader) {
    // The array size only limits one read. Packets may be cut anywhere between two feeds, and the
    // reader has to carry the unfinished part over.
    std::array<std::uint8_t, 4096> buffer;
    boost::system::error_code ec;
    auto status = InterleavedPacketReader::Status::Reading;
    while (true) {
      std::size_t n = socket.read_some(asio::buffer(buffer), ec);
      // The peer's close arrives here as an error code like any other, so it ends the loop
      // normally. The result is the status of the last feed, or Reading if no byte came.
      if (ec) return status;
      status = reader.feed(std::span<const std::uint8_t>(buffer.data(), n));
    }
  }
  asio::io_context context;
  tcp::socket socket;
};

}  // namespace

// Port 0 lets the system pick a free port, which Device then asks the server for.
TEST(SessionWireLoopbackTest, ServerDecodesTheHeaderAndEveryMessage) {
  testsupport::TempHome home;
  peers::RenderingServer server("127.0.3.10", 0);
  Device device(server);
  const TouchRecord touches[] = {{5, 10, 20, kTouchMove}};
  const std::uint8_t chunk[] = {1, 2, 3};
  device.send(SessionHeader::build({{"appid", "a"}, {"u", "me"}}));
  device.send(ClientMessage::command("go\xc3\xa9"));
  device.send(ClientMessage::keyEvent(true, 0xff0d));
  device.send(ClientMessage::pointerEvent(1, 2000, -5, 2.0));
  device.send(ClientMessage::resize(0, 0, 1023, 768));
  device.send(ClientMessage::multiTouch(touches, 1.5));
  device.send(ClientMessage::proxyData(7, chunk));
  device.send(ClientMessage::ping());
  device.socket.close();

  // The emptiness check must come first, because the session is indexed in the same condition and
  // may not exist yet.
  ASSERT_TRUE(runUntil([&] { return !server.sessions().empty() && server.sessions()[0].closedByPeer; }));
  auto session = server.sessions()[0];
  ASSERT_TRUE(session.header);
  ASSERT_EQ(session.headerLines.size(), 27u);
  EXPECT_EQ(session.headerLines[0], (std::pair<std::string, std::string>{"appid", "a"}));
  EXPECT_EQ(session.headerLines[10], (std::pair<std::string, std::string>{"userid", "me"}));
  EXPECT_EQ(session.decodeError, "");
  // Each entry is type, numbers, then bytes. The command's 4 counts bytes, as é takes two. Touch
  // 10,20 at scale 1.5 gives 15,30 and arrives as 17,47, so x gains 2 and y gains 17. The
  // pointer's y of -5 arrives as 17, just what 0 would give, and its x of 4000 after scaling
  // arrives as 2048.
  std::vector<peers::ReceivedMessage> expected = {
      {11, {4}, "go\xc3\xa9"},
      {4, {1, 0xff0d}, ""},
      {5, {1, 2048, 17}, ""},
      {12, {0, 0, 1026, 768}, ""},
      {17, {1, 5, 17, 47, kTouchMove}, ""},
      {16, {7, 3}, "\x01\x02\x03"},
      {10, {}, ""},
  };
  EXPECT_EQ(session.messages, expected);
}

TEST(SessionWireLoopbackTest, ScriptedPacketsReachTheReaderAsWritten) {
  peers::RenderingServer server("127.0.3.11", 0);
  server.setGreeting(peers::ServerScript().packet(1, ""));
  // Given before the session exists: it waits for the session's header.
  server.play(peers::ServerScript()
                  .packet(3, "sk", {1, 4})
                  .pause(0.01)
                  .packet(4, "frame", {3, 5, 6})
                  .packet(6, std::string("\0\0\0\x09", 4) + "data", {5})
                  .command("fstrue")
                  .close());
  Device device(server);
  // An empty header is enough: the blank line ends it and lets the waiting script run.
  device.send(std::string("GET \n\n"));
  Collector collector;
  InterleavedPacketReader reader(collector);
  EXPECT_EQ(device.readToEnd(reader), InterleavedPacketReader::Status::Reading);
  EXPECT_EQ(collector.events,
            (std::vector<std::string>{"draw", "command sk", "video frame", "proxy 9 data", "command fstrue"}));
  EXPECT_TRUE(runUntil([&] { return server.scriptsDone(); }));
  // The script closed the connection, while the device's socket stays open until the test ends.
  EXPECT_FALSE(server.sessions().at(0).closedByPeer);
}

TEST(SessionWireLoopbackTest, ServerRecordsWhatNoLayoutExplains) {
  peers::RenderingServer server("127.0.3.12", 0);
  Device device(server);
  // Byte 10 is a complete ping and byte 9 starts a type the server does not know. The message
  // decoded before the error must remain in the session.
  device.send(std::string("GET \nappid:x\n\n") + std::string("\x0a\x09", 2));
  ASSERT_TRUE(runUntil([&] { return !server.sessions().empty() && !server.sessions()[0].decodeError.empty(); }));
  auto session = server.sessions()[0];
  EXPECT_EQ(session.decodeError, "unknown message type 9");
  EXPECT_EQ(session.messages.size(), 1u);
}

// The relays through a session view over real TCP and UDP: a relayed TCP connection to a
// loopback echo server, a refused one, and DNS queries through a fake resolver.
#include <gtest/gtest.h>

#include <boost/asio/ip/udp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <thread>

#include "tests/session/SessionViewFixture.h"
#include "tests/support/OneConnectionPeer.h"
#include "tests/support/SessionPort.h"
#include "tests/support/WireBytes.h"

using namespace tandor;
using namespace sessiontest;
namespace asio = boost::asio;

namespace {

using testsupport::be32;

// TCP may deliver the echo in several parts, each sent on as its own message, so the data of all
// type 16 messages with this id is joined in order.
std::string relayedBytes(const peers::RenderingServer& server, std::uint32_t id) {
  std::string bytes;
  for (const auto& m : messagesWithoutPings(server)) {
    if (m.type == 16 && m.fields.at(0) == id) bytes += m.data;
  }
  return bytes;
}

// Answers every datagram with "answer:" and the datagram, `count` times.
class FakeResolver {
 public:
  // Port 0 lets the system choose a free port, which port() then reports. The socket is bound
  // before the thread starts, because members are initialised in the order of their declaration.
  FakeResolver(const std::string& address, int count)
      : socket_(context_, asio::ip::udp::endpoint(asio::ip::make_address(address), 0)), thread_([this, count] {
          for (int i = 0; i < count; ++i) {
            char buffer[1500];
            asio::ip::udp::endpoint from;
            std::size_t n = socket_.receive_from(asio::buffer(buffer), from);
            socket_.send_to(asio::buffer("answer:" + std::string(buffer, n)), from);
          }
        }) {}
  // Waits until `count` datagrams have been answered, since receive_from blocks. The count must
  // therefore match the number of queries the test sends.
  ~FakeResolver() { thread_.join(); }
  int port() const { return socket_.local_endpoint().port(); }

 private:
  asio::io_context context_;
  asio::ip::udp::socket socket_;
  // Must stay the last member: the thread uses socket_ from its first step.
  std::thread thread_;
};

}  // namespace

TEST_F(SessionViewTest, ARelayedConnectionCarriesDataBothWaysAndReportsItsEnd) {
  testsupport::OneConnectionPeer echo([](asio::ip::tcp::socket& socket) {
    char buffer[5];
    // Returns only when all five bytes are there, so the payload sent through the relay has to be
    // as long as "hello".
    asio::read(socket, asio::buffer(buffer));
    asio::write(socket, asio::buffer(std::string("echo:") + std::string(buffer, 5)));
  });
  peers::RenderingServer server("127.0.8.50", 0);
  testsupport::useSessionPort(server.port());
  server.play(peers::ServerScript().command("xr7;127.0.0.1;" + std::to_string(echo.port())));
  makeView();
  startAgainst(server);
  // The two bytes of the port change places: 8080 (0x1F90) would be reported as 36895 (0x901F).
  std::string connected = "xc7;127.0.0.1;" + std::to_string(reportedPortForPeerPort(echo.port()));
  ASSERT_TRUE(runUntil([&] { return sent(server, connected); })) << "the port goes byte-swapped";

  // Sent only after the connection was reported. The first four bytes name connection 7 and the
  // rest is its data.
  server.play(peers::ServerScript().packet(6, be32(7) + "hello", {2, 6}));
  ASSERT_TRUE(runUntil([&] { return sent(server, "xt7"); }));
  EXPECT_EQ(relayedBytes(server, 7), "echo:hello");
  auto texts = commandsSent(server);
  EXPECT_EQ(texts.back(), "xt7") << "the end follows the data";
  EXPECT_TRUE(delegate.reasons.empty());
}

TEST_F(SessionViewTest, ARefusedRelayTargetGivesConnectionFailed) {
  peers::RenderingServer server("127.0.8.51", 0);
  testsupport::useSessionPort(server.port());
  // Nothing listens on this port, so the connection is refused and "xf" with the id comes back in
  // place of "xc".
  server.play(peers::ServerScript().command("xr9;127.0.0.1;" + std::to_string(testsupport::closedLoopbackPort())));
  makeView();
  startAgainst(server);
  ASSERT_TRUE(runUntil([&] { return sent(server, "xf9"); }));
  EXPECT_FALSE(view->proxyManager()->hasConnection("9"));
}

TEST_F(SessionViewTest, DnsQueriesGoToTheResolverAndTheRepliesBackWithTheirPorts) {
  FakeResolver resolver("127.0.8.52", 2);
  // Set before the view exists, so that its first query already goes to the fake resolver.
  DnsProxy::setResolver("127.0.8.52", resolver.port());
  peers::RenderingServer server("127.0.8.52", 0);
  testsupport::useSessionPort(server.port());
  // The port prefix arrives split, the second query in three pieces.
  server.play(peers::ServerScript()
                  .packet(7, be32(5353) + "query-one", {4, 5})
                  .packet(7, be32(40000) + "query-two", {1, 6, 9}));
  makeView();
  startAgainst(server);
  ASSERT_TRUE(runUntil([&] {
    auto messages = messagesWithoutPings(server);
    return std::count_if(messages.begin(), messages.end(), [](const auto& m) { return m.type == 21; }) == 2;
  }));
  // Keyed by the port each reply carries, because two separate UDP exchanges may finish in either
  // order.
  std::map<std::uint32_t, std::string> replies;
  for (const auto& m : messagesWithoutPings(server)) {
    if (m.type == 21) replies[m.fields.at(0)] = m.data;
  }
  EXPECT_EQ(replies, (std::map<std::uint32_t, std::string>{{5353, "answer:query-one"}, {40000, "answer:query-two"}}));
  ASSERT_TRUE(runUntil([&] { return view->dnsProxyManager()->openSocketCount() == 0; }))
      << "each port's socket closes after its reply";
}

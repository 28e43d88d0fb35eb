/*
 * Checks the DNS relay by sending real datagrams over loopback to a resolver that the test
 * provides. A query goes in through writeDataForSourcePortWithData, and its reply comes back
 * through the delegate, which keeps it with the source port it was reported for. The resolver
 * address is set by a static call, so it has to be in place before a test writes its first query.
 */
#include <gtest/gtest.h>

#include <boost/asio/ip/udp.hpp>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "session/relay/DnsProxy.h"
#include "tests/support/Patience.h"

using namespace tandor;
namespace asio = boost::asio;
using asio::ip::udp;

namespace {
struct SessionDouble : DnsProxyDelegate {
  std::vector<std::pair<int, std::vector<std::uint8_t>>> replies;
  void receivedDataFromDnsServerWithSourcePortAndData(DnsProxy&, int port,
                                                      const std::vector<std::uint8_t>& d) override {
    replies.emplace_back(port, d);
  }
};

// A fake resolver: answers `answers` queries by echoing them with their first byte marked.
class FakeResolver {
 public:
  // Port 0 lets the system pick a free port, which is then handed to DnsProxy. Create the resolver
  // before any query is written.
  explicit FakeResolver(int answers)
      : socket_(context_, udp::endpoint(asio::ip::address_v4::loopback(), 0)), thread_([this, answers] {
          for (int i = 0; i < answers; ++i) {
            std::uint8_t buffer[512];
            udp::endpoint from;
            boost::system::error_code ec;
            size_t n = socket_.receive_from(asio::buffer(buffer), from, 0, ec);
            if (ec) return;
            buffer[0] = 0xAA;
            socket_.send_to(asio::buffer(buffer, n), from, 0, ec);
          }
        }) {
    DnsProxy::setResolver("127.0.0.1", socket_.local_endpoint().port());
  }
  // The join waits until `answers` queries have arrived, so a test that sends fewer blocks here.
  ~FakeResolver() { thread_.join(); }

 private:
  // The declaration order matters: the thread uses the socket at once, and the socket needs its
  // context.
  asio::io_context context_;
  udp::socket socket_;
  std::thread thread_;
};
}  // namespace

TEST(DnsProxy, RepliesCarryTheSourcePortOfTheirQueryAndSocketsCloseAfterwards) {
  FakeResolver resolver(2);
  SessionDouble session;
  DnsProxy proxy;
  proxy.setDelegate(&session);
  proxy.writeDataForSourcePortWithData(5353, {1, 2});
  proxy.writeDataForSourcePortWithData(6000, {3, 4, 5});
  EXPECT_EQ(proxy.openSocketCount(), 2u);
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] { return session.replies.size() == 2 && proxy.openSocketCount() == 0; }, testsupport::kPatience));
  // The two replies may arrive in either order, so they are sorted by port before comparing.
  std::sort(session.replies.begin(), session.replies.end());
  EXPECT_EQ(session.replies[0], std::make_pair(5353, std::vector<std::uint8_t>{0xAA, 2}));
  EXPECT_EQ(session.replies[1], std::make_pair(6000, std::vector<std::uint8_t>{0xAA, 4, 5}));
}

TEST(DnsProxy, QueriesOfOnePortShareASocket) {
  FakeResolver resolver(2);
  SessionDouble session;
  DnsProxy proxy;
  proxy.setDelegate(&session);
  proxy.writeDataForSourcePortWithData(53000, {1});
  proxy.writeDataForSourcePortWithData(53000, {2});
  EXPECT_EQ(proxy.openSocketCount(), 1u);
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return session.replies.size() == 2; }, testsupport::kPatience));
  for (const auto& [port, datagram] : session.replies) EXPECT_EQ(port, 53000);
}

TEST(DnsProxy, AnUnansweredQueryIsDroppedAfterTheTimeOut) {
  asio::io_context context;
  // The socket is bound but never read, so the query is neither refused nor answered and only the
  // time-out can end it.
  udp::socket silent(context, udp::endpoint(asio::ip::address_v4::loopback(), 0));
  DnsProxy::setResolver("127.0.0.1", silent.local_endpoint().port());
  platform::ManualClock clock;
  SessionDouble session;
  DnsProxy proxy;
  proxy.setDelegate(&session);
  proxy.writeDataForSourcePortWithData(1234, {9});
  clock.advanceSeconds(0);  // the send completes
  clock.advanceSeconds(DnsProxy::kReceiveTimeout + 0.1);
  EXPECT_TRUE(session.replies.empty());
  EXPECT_EQ(proxy.openSocketCount(), 0u);
}

TEST(DnsProxy, ResolverComesFromTheFirstIPv4Nameserver) {
  // The IPv6 entry fe80::1 is skipped, and the first IPv4 entry wins over the later 9.9.9.9.
  EXPECT_EQ(firstNameserver("# comment\nsearch lan\nnameserver fe80::1\nnameserver 192.168.1.1\nnameserver 9.9.9.9\n"),
            "192.168.1.1");
  EXPECT_EQ(firstNameserver("search lan\n"), std::nullopt);
}

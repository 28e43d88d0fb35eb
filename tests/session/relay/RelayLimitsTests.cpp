// However many relays and DNS queries a rendering server asks for, the relays stay bounded:
// a few hundred connections and sockets at most, a repeated id replacing its relay, and a relay
// whose target takes too little closed instead of buffering without end, alone or together.
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "session/relay/DnsProxy.h"
#include "session/relay/ProxyManager.h"

using namespace tandor;

namespace {

struct RelayReports : ProxyManagerDelegate {
  std::vector<std::string> failed, closed;
  void connectionConnectedWithUniqueIdAndAddressAndLocalPort(ProxyManager&, const std::string&, const std::string&,
                                                             int) override {}
  void connectionConnectionFailedWithUniqueId(ProxyManager&, const std::string& id) override { failed.push_back(id); }
  void connectionClosedWithUniqueId(ProxyManager&, const std::string& id) override { closed.push_back(id); }
  void connectionHasData(ProxyManager&) override {}
  void connectionFlushDataWithLengthForUniqueId(ProxyManager&, const std::uint8_t*, std::size_t,
                                                const std::string&) override {}
};

struct NoReplies : DnsProxyDelegate {
  void receivedDataFromDnsServerWithSourcePortAndData(DnsProxy&, int, const std::vector<std::uint8_t>&) override {}
};

// A target whose connections are still being opened: the calls below run without the run loop.
constexpr const char* kTarget = "127.0.0.1";
constexpr int kTargetPort = 9;

}  // namespace

TEST(RelayLimits, NewIdsBeyondTheLimitAreAnsweredAsFailedAndARepeatedIdReplacesItsRelay) {
  RelayReports reports;
  ProxyManager manager;
  manager.setDelegate(&reports);
  for (int i = 0; i < 1000; ++i) manager.newConnectionWithIdAndAddressAndPort("7", kTarget, kTargetPort);
  EXPECT_EQ(manager.connectionCount(), 1u);
  EXPECT_TRUE(reports.failed.empty());

  const std::size_t extra = 20;
  for (std::size_t i = 0; i < ProxyManager::kMaxConnections + extra; ++i) {
    manager.newConnectionWithIdAndAddressAndPort(std::to_string(100 + i), kTarget, kTargetPort);
  }
  EXPECT_EQ(manager.connectionCount(), ProxyManager::kMaxConnections);
  ASSERT_EQ(reports.failed.size(), extra + 1);
  EXPECT_EQ(reports.failed.back(), std::to_string(100 + ProxyManager::kMaxConnections + extra - 1));
  manager.setDelegate(nullptr);
}

TEST(RelayLimits, ARelayWhoseTargetTakesTooLittleIsClosedNotBufferedWithoutEnd) {
  RelayReports reports;
  ProxyManager manager;
  manager.setDelegate(&reports);
  manager.newConnectionWithIdAndAddressAndPort("5", kTarget, kTargetPort);
  const std::vector<std::uint8_t> piece(65535, 0x41);
  for (std::size_t sent = 0; sent <= ProxyManager::kMaxPendingBytes + piece.size(); sent += piece.size()) {
    manager.writeDataForUniqueIdWithData("5", piece.data(), piece.size());
  }
  EXPECT_FALSE(manager.hasConnection("5"));
  EXPECT_EQ(reports.closed, std::vector<std::string>{"5"});
  manager.setDelegate(nullptr);
}

TEST(RelayLimits, TheBytesWaitingForAllRelaysTogetherStayBoundedAndAReplacedRelayLetsGoOfItsOwn) {
  RelayReports reports;
  ProxyManager manager;
  manager.setDelegate(&reports);
  // Each relay stays below its own bound; together they would go far beyond the total one.
  const std::vector<std::uint8_t> piece(65535, 0x42);
  const std::size_t perRelay = ProxyManager::kMaxPendingBytes / 2;
  const int relays = static_cast<int>(4 * ProxyManager::kMaxTotalPendingBytes / perRelay);
  for (int id = 0; id < relays; ++id) {
    manager.newConnectionWithIdAndAddressAndPort(std::to_string(id), kTarget, kTargetPort);
    for (std::size_t sent = 0; sent + piece.size() <= perRelay; sent += piece.size()) {
      manager.writeDataForUniqueIdWithData(std::to_string(id), piece.data(), piece.size());
      ASSERT_LE(manager.pendingBytes(), ProxyManager::kMaxTotalPendingBytes);
    }
  }
  EXPECT_FALSE(reports.closed.empty()) << "relays beyond the total are closed";
  EXPECT_GT(manager.pendingBytes(), ProxyManager::kMaxTotalPendingBytes / 2);

  // A new relay with a live id takes the place of the old one and of everything it held.
  ASSERT_TRUE(manager.hasConnection("0"));
  const std::size_t before = manager.pendingBytes();
  manager.newConnectionWithIdAndAddressAndPort("0", kTarget, kTargetPort);
  EXPECT_EQ(manager.pendingBytes(), before - perRelay / piece.size() * piece.size());
  manager.setDelegate(nullptr);
}

TEST(RelayLimits, QueriesFromEverNewPortsKeepAFewHundredSocketsAtMost) {
  // A resolver that never answers: every socket waits for its reply.
  boost::asio::io_context context;
  boost::asio::ip::udp::socket silent(context, {boost::asio::ip::address_v4::loopback(), 0});
  DnsProxy::setResolver("127.0.0.1", silent.local_endpoint().port());
  NoReplies session;
  DnsProxy proxy;
  proxy.setDelegate(&session);
  const std::vector<std::uint8_t> query(40, 0x01);
  for (int port = 1000; port < 1000 + 3 * static_cast<int>(DnsProxy::kMaxSockets); ++port) {
    proxy.writeDataForSourcePortWithData(port, query);
    ASSERT_LE(proxy.openSocketCount(), DnsProxy::kMaxSockets);
  }
  EXPECT_EQ(proxy.openSocketCount(), DnsProxy::kMaxSockets);
}

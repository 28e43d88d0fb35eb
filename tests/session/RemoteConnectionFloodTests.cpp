// A session view under a sustained flood of DNS queries, whose replies go to a loopback fake
// resolver: the run loop keeps turning (a timer fires on time) and memory stays bounded.
#include <gtest/gtest.h>

#include <poll.h>

#include <atomic>
#include <boost/asio/ip/udp.hpp>
#include <fstream>
#include <thread>

#include "tests/peers/FloodServer.h"
#include "tests/peers/ServerScript.h"
#include "tests/session/SessionViewFixture.h"
#include "tests/support/HeldProcess.h"
#include "tests/support/Patience.h"
#include "tests/support/SessionPort.h"
#include "tests/support/WireBytes.h"

using namespace tandor;
using namespace sessiontest;
namespace asio = boost::asio;

namespace {

// Answers every datagram at once with the datagram itself, until destroyed.
class EchoResolver {
 public:
  explicit EchoResolver(const std::string& address)
      : socket_(context_, asio::ip::udp::endpoint(asio::ip::make_address(address), 0)) {
    thread_ = std::thread([this] {
      while (!stopping_) {
        pollfd ready{socket_.native_handle(), POLLIN, 0};
        if (::poll(&ready, 1, 50) != 1) continue;
        char buffer[1500];
        asio::ip::udp::endpoint from;
        boost::system::error_code ec;
        std::size_t n = socket_.receive_from(asio::buffer(buffer), from, 0, ec);
        if (!ec) socket_.send_to(asio::buffer(buffer, n), from, 0, ec);
      }
    });
  }
  ~EchoResolver() {
    stopping_ = true;
    thread_.join();
  }
  int port() const { return socket_.local_endpoint().port(); }

 private:
  asio::io_context context_;
  asio::ip::udp::socket socket_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

using testsupport::be32;

// The bound on this process's peak memory; the sanitizers multiply it (shadow memory; the address
// sanitizer's redzones and its quarantine of freed blocks).
#ifdef __SANITIZE_THREAD__
constexpr long kPeakBoundKiB = 8 * 300 * 1024;
#elif defined(__SANITIZE_ADDRESS__)
constexpr long kPeakBoundKiB = 4 * 300 * 1024;
#else
constexpr long kPeakBoundKiB = 300 * 1024;
#endif

// This process's peak resident memory so far, in KiB (VmHWM).
long peakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

}  // namespace

TEST_F(SessionViewTest, ASustainedDnsFloodLeavesTheRunLoopTurningAndTheMemoryBounded) {
  const std::string address = "127.0.8.90";
  EchoResolver resolver(address);
  DnsProxy::setResolver(address, resolver.port());
  // Queries from ever other source ports, more than the proxy keeps sockets for.
  std::string unit;
  for (std::uint32_t i = 0; i < 2000; ++i)
    unit += peers::interleavedPacket(7, be32(20000 + i % 1000) + std::string(40, 'q'));
  peers::FloodServer server(address, 0, {.unit = unit});
  testsupport::useSessionPort(server.port());
  makeView();
  view->start({{"h", address}, {"appid", "test"}});
  ASSERT_TRUE(runUntil([&] { return server.bytesSent() > 2'000'000; })) << server.bytesSent();

  // Timers come on time while the flood goes on: late by no more than a turn of the run loop may
  // take on a busy machine, where a flood that held the loop would keep them back for good.
  auto& loop = platform::RunLoop::main();
  for (int round = 0; round < 5; ++round) {
    bool fired = false;
    const auto scheduled = std::chrono::steady_clock::now();
    auto timer = loop.performAfterDelay(0.05, [&] { fired = true; });
    ASSERT_TRUE(loop.runUntil([&] { return fired; }, testsupport::kPatience));
    EXPECT_LT(std::chrono::steady_clock::now() - scheduled, testsupport::kLongestTurn) << "round " << round;
  }
  EXPECT_FALSE(server.closedByPeer());
  EXPECT_TRUE(delegate.reasons.empty());
  EXPECT_LE(view->dnsProxyManager()->openSocketCount(), DnsProxy::kMaxSockets);
  EXPECT_LT(peakKiB(), kPeakBoundKiB);

  const auto ending = std::chrono::steady_clock::now();
  view->disconnect();
  view.reset();
  loop.poll();
  EXPECT_LT(std::chrono::steady_clock::now() - ending, testsupport::kLongestTurn);
  EXPECT_TRUE(runUntil([&] { return server.closedByPeer(); }));
}

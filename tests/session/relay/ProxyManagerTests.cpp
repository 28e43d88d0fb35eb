/*
 * Runs the TCP relay against real loopback targets and compares what the session would send to the
 * server. A test opens a connection by id, pumps the main run loop until the expected command
 * appears, then checks the commands and the bytes relayed for that id. Commands are recorded as
 * text: xc for connected, xf for failed and xt for closed. The session double is declared before
 * the manager in each test that uses both, because the manager still reports to its delegate while
 * it is being destroyed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <thread>

#include "tests/support/OneConnectionPeer.h"
#include "tests/support/Patience.h"

#include "platform/foundation/RunLoop.h"
#include "session/relay/ProxyManager.h"

using namespace tandor;
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {
// Stands for the session: records what would go to the server, and runs a write pass (one
// relay block) whenever the manager reports data, as the session connection does.
struct RelaySessionDouble : ProxyManagerDelegate {
  std::vector<std::string> commands;
  std::map<std::string, std::string> relayed;
  void connectionConnectedWithUniqueIdAndAddressAndLocalPort(ProxyManager&, const std::string& id,
                                                             const std::string& address, int port) override {
    commands.push_back("xc" + id + ";" + address + ";" + std::to_string(port));
  }
  void connectionConnectionFailedWithUniqueId(ProxyManager&, const std::string& id) override {
    commands.push_back("xf" + id);
  }
  void connectionClosedWithUniqueId(ProxyManager&, const std::string& id) override { commands.push_back("xt" + id); }
  // Takes at most one block for each report, so a longer stream arrives complete only if the
  // manager reports again for what is left.
  void connectionHasData(ProxyManager& manager) override {
    if (auto block = manager.readDataReturningUniqueIdAndData()) {
      EXPECT_LE(block->data.size(), ProxyManager::kReadBlockSize);
      relayed[block->uniqueId].append(block->data.begin(), block->data.end());
    }
  }
  // Appends to the same string as the blocks read above, so a flush that came too early or
  // repeated bytes would show up as wrong content.
  void connectionFlushDataWithLengthForUniqueId(ProxyManager&, const std::uint8_t* bytes, std::size_t length,
                                                const std::string& id) override {
    relayed[id].append(reinterpret_cast<const char*>(bytes), length);
  }
};

void waitFor(const std::function<bool()>& condition) {
  ASSERT_TRUE(platform::RunLoop::main().runUntil(condition, testsupport::kPatience));
}

// The peer's close arrives as an error from read_some, which is what ends the loop.
void echoUntilClosed(tcp::socket& s) {
  char buffer[1024];
  boost::system::error_code ec;
  while (true) {
    size_t n = s.read_some(asio::buffer(buffer), ec);
    if (ec) return;
    asio::write(s, asio::buffer(buffer, n), ec);
  }
}

std::string swapped(int port) { return std::to_string(reportedPortForPeerPort(port)); }
}  // namespace

TEST(ProxyManager, ReportsPortsByteSwappedAsTheServerExpects) {
  // 80 is 0x0050, which swaps to 0x5000 = 20480; 443 is 0x01BB, which swaps to 0xBB01 = 47873.
  EXPECT_EQ(reportedPortForPeerPort(80), 20480);
  EXPECT_EQ(reportedPortForPeerPort(443), 47873);
}

TEST(ProxyManager, RelaysBothWaysThenReportsTheTargetsClose) {
  // The target reads exactly five bytes, answers and shuts down at once, so its close follows
  // directly behind the reply.
  testsupport::OneConnectionPeer target([](tcp::socket& s) {
    char buffer[5];
    asio::read(s, asio::buffer(buffer));
    asio::write(s, asio::buffer(std::string(buffer, 5) + " back"));
    s.shutdown(tcp::socket::shutdown_both);
  });
  RelaySessionDouble session;
  ProxyManager manager;
  manager.setDelegate(&session);
  manager.newConnectionWithIdAndAddressAndPort("7", "127.0.0.1", target.port());
  waitFor([&] { return !session.commands.empty(); });
  EXPECT_EQ(session.commands[0], "xc7;127.0.0.1;" + swapped(target.port()));

  const std::uint8_t hello[] = {'h', 'e', 'l', 'l', 'o'};
  manager.writeDataForUniqueIdWithData("7", hello, sizeof hello);
  // The second command is the close. All the reply bytes must have been relayed by then, since
  // nothing is waited for after it.
  waitFor([&] { return session.commands.size() == 2; });
  EXPECT_EQ(session.relayed["7"], "hello back");
  EXPECT_EQ(session.commands[1], "xt7");
  EXPECT_FALSE(manager.hasConnection("7"));
}

// Ids are compared as text, not as numbers: "7" does not find the relay "07", and its byte is
// dropped. Had 'x' been relayed, it would have reached the target ahead of 'y'.
TEST(ProxyManager, IdsMatchOnlyWhenSpelledAlike) {
  std::string targetGot;
  testsupport::OneConnectionPeer target([&](tcp::socket& s) {
    char buffer[64];
    boost::system::error_code ec;
    size_t n = s.read_some(asio::buffer(buffer), ec);
    targetGot.assign(buffer, ec ? 0 : n);
  });
  RelaySessionDouble session;
  ProxyManager manager;
  manager.setDelegate(&session);
  manager.newConnectionWithIdAndAddressAndPort("07", "127.0.0.1", target.port());
  waitFor([&] { return !session.commands.empty(); });
  const std::uint8_t lost[] = {'x'}, kept[] = {'y'};
  manager.writeDataForUniqueIdWithData("7", lost, 1);
  manager.writeDataForUniqueIdWithData("07", kept, 1);
  waitFor([&] { return session.commands.size() == 2; });
  // The script writes targetGot, so the string is read only once the script has ended.
  target.waitForScript();
  EXPECT_EQ(targetGot, "y");
}

TEST(ProxyManager, RefusedTargetGivesXf) {
  int closedPort = testsupport::closedLoopbackPort();
  RelaySessionDouble session;
  ProxyManager manager;
  manager.setDelegate(&session);
  manager.newConnectionWithIdAndAddressAndPort("3", "127.0.0.1", closedPort);
  waitFor([&] { return !session.commands.empty(); });
  // Keeps the loop running a little longer, so that a second report for the same failure would be
  // caught by the comparison of the whole list.
  platform::RunLoop::main().runFor(std::chrono::milliseconds(20));
  EXPECT_EQ(session.commands, (std::vector<std::string>{"xf3"}));
}

TEST(ProxyManager, UnreadBytesReachTheServerBeforeTheClose) {
  // The target closes right after writing 10000 bytes. They may reach the session as blocks or as
  // a flush, but must be complete and in order when xt9 is reported.
  const std::string payload(10000, 'z');
  testsupport::OneConnectionPeer target([&](tcp::socket& s) {
    asio::write(s, asio::buffer(payload));
    s.shutdown(tcp::socket::shutdown_both);
  });
  RelaySessionDouble session;
  ProxyManager manager;
  manager.setDelegate(&session);
  manager.newConnectionWithIdAndAddressAndPort("9", "127.0.0.1", target.port());
  waitFor([&] { return session.commands.size() == 2; });
  EXPECT_EQ(session.relayed["9"], payload);
  EXPECT_EQ(session.commands[1], "xt9");
}

TEST(ProxyManager, ServerCloseIsSilentAndLaterDataIsIgnored) {
  std::atomic<bool> targetClosed{false};
  testsupport::OneConnectionPeer target([&](tcp::socket& s) {
    echoUntilClosed(s);
    targetClosed = true;
  });
  RelaySessionDouble session;
  {
    ProxyManager manager;
    manager.setDelegate(&session);
    manager.newConnectionWithIdAndAddressAndPort("17", "127.0.0.1", target.port());
    // Refused, before or after the server ends it: either way it is reported at most once.
    manager.newConnectionWithIdAndAddressAndPort("18", "127.0.0.1", testsupport::closedLoopbackPort());
    const auto connected = "xc17;127.0.0.1;" + swapped(target.port());
    // Searches for the command instead of taking the first one, because xf18 may arrive before
    // xc17.
    waitFor([&] { return std::count(session.commands.begin(), session.commands.end(), connected) == 1; });
    manager.terminateConnectionWithUniqueId("17");
    const std::uint8_t late[] = {'l'};
    manager.writeDataForUniqueIdWithData("17", late, 1);
    // The target's echo loop ends only when its read fails, so this shows that terminating the id
    // really closed the socket.
    waitFor([&] { return targetClosed.load(); });
    EXPECT_FALSE(manager.hasConnection("17"));
    EXPECT_TRUE(session.relayed["17"].empty());
    // Drops xc17 and a possible xf18. What the final check sees can then come only from ending 18
    // or from destroying the manager.
    session.commands.clear();
    manager.terminateConnectionWithUniqueId("18");
  }
  EXPECT_TRUE(session.commands.empty()) << "xt from the server gets no reply";
}

TEST(ProxyManager, ReleasingTheManagerReportsEveryRemainingConnection) {
  // This target never closes by itself, so the connection is still open when the manager goes out
  // of scope.
  testsupport::OneConnectionPeer target(echoUntilClosed);
  RelaySessionDouble session;
  {
    ProxyManager manager;
    manager.setDelegate(&session);
    manager.newConnectionWithIdAndAddressAndPort("5", "127.0.0.1", target.port());
    waitFor([&] { return !session.commands.empty(); });
  }
  // xc5 was recorded first, so the close is looked for at the end of the list.
  EXPECT_EQ(session.commands.back(), "xt5");
}

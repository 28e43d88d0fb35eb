#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <thread>

#include "tests/support/OneConnectionPeer.h"
#include "tests/support/Patience.h"

#include "platform/foundation/RunLoop.h"
#include "platform/net/SocketStream.h"
#include "platform/net/UdpSocket.h"

using namespace platform;
namespace asio = boost::asio;
using asio::ip::tcp;

namespace {
// Records events and, when asked, reads everything on each bytes-available event.
struct Recorder : StreamDelegate {
  std::vector<std::pair<std::string, StreamEvent>> events;
  std::string received;
  bool readOnEvent = true;
  void streamHandleEvent(Stream& stream, StreamEvent event) override {
    events.emplace_back(dynamic_cast<InputStream*>(&stream) ? "in" : "out", event);
    if (event == StreamEvent::HasBytesAvailable && readOnEvent) {
      auto& input = static_cast<InputStream&>(stream);
      std::uint8_t buffer[7];  // small, so a read loop is exercised
      while (input.hasBytesAvailable()) {
        long n = input.readMaxLength(buffer, sizeof buffer);
        if (n <= 0) break;
        received.append(reinterpret_cast<char*>(buffer), n);
      }
    }
  }
  int count(const std::string& side, StreamEvent event) const {
    return static_cast<int>(std::count(events.begin(), events.end(), std::make_pair(side, event)));
  }
};

void waitFor(const std::function<bool()>& condition) {
  ASSERT_TRUE(RunLoop::main().runUntil(condition, testsupport::kPatience));
}
}  // namespace

TEST(SocketStream, ExchangesBytesBothWaysThenReportsTheEnd) {
  std::string peerGot;
  testsupport::OneConnectionPeer peer([&](tcp::socket& s) {
    char buffer[5];
    asio::read(s, asio::buffer(buffer));
    peerGot.assign(buffer, 5);
    asio::write(s, asio::buffer(std::string("hello from the server")));
    s.shutdown(tcp::socket::shutdown_send);
    char rest[1];
    boost::system::error_code ec;
    s.read_some(asio::buffer(rest), ec);  // until the client closes
  });
  auto streams = getStreamsToHostPort("127.0.0.1", peer.port());
  Recorder recorder;
  streams.input->setDelegate(&recorder);
  streams.output->setDelegate(&recorder);
  streams.input->open();
  streams.output->open();
  waitFor([&] { return recorder.count("out", StreamEvent::HasSpaceAvailable) > 0; });
  EXPECT_EQ(recorder.count("in", StreamEvent::OpenCompleted), 1);
  EXPECT_EQ(recorder.count("out", StreamEvent::OpenCompleted), 1);
  EXPECT_GE(streams.input->nativeSocket(), 0);

  const std::uint8_t message[] = {'G', 'E', 'T', ' ', '/'};
  EXPECT_EQ(streams.output->writeMaxLength(message, sizeof message), 5);
  waitFor([&] { return recorder.count("in", StreamEvent::EndEncountered) == 1; });
  EXPECT_EQ(peerGot, "GET /");
  EXPECT_EQ(recorder.received, "hello from the server");
  EXPECT_EQ(streams.input->status(), StreamStatus::AtEnd);
  streams.input->close();
  streams.output->close();
}

TEST(SocketStream, BytesAvailableIsNotRepeatedUntilTheDelegateReads) {
  testsupport::OneConnectionPeer peer([](tcp::socket& s) {
    asio::write(s, asio::buffer(std::string(100, 'x')));
    char rest[1];
    boost::system::error_code ec;
    s.read_some(asio::buffer(rest), ec);
  });
  auto streams = getStreamsToHostPort("127.0.0.1", peer.port());
  Recorder recorder;
  recorder.readOnEvent = false;
  streams.input->setDelegate(&recorder);
  streams.input->open();
  streams.output->open();
  waitFor([&] { return recorder.count("in", StreamEvent::HasBytesAvailable) == 1; });
  RunLoop::main().runFor(std::chrono::milliseconds(50));
  EXPECT_EQ(recorder.count("in", StreamEvent::HasBytesAvailable), 1);

  std::uint8_t buffer[10];
  EXPECT_EQ(streams.input->readMaxLength(buffer, sizeof buffer), 10);
  waitFor([&] { return recorder.count("in", StreamEvent::HasBytesAvailable) == 2; });
  streams.input->close();
  streams.output->close();
}

TEST(SocketStream, RefusedConnectionReportsAnErrorOnBothStreams) {
  int closedPort = testsupport::closedLoopbackPort();
  auto streams = getStreamsToHostPort("127.0.0.1", closedPort);
  Recorder recorder;
  streams.input->setDelegate(&recorder);
  streams.output->setDelegate(&recorder);
  streams.input->open();
  streams.output->open();
  waitFor([&] { return recorder.events.size() == 2; });
  EXPECT_EQ(recorder.count("in", StreamEvent::ErrorOccurred), 1);
  EXPECT_EQ(recorder.count("out", StreamEvent::ErrorOccurred), 1);
  std::uint8_t byte = 0;
  EXPECT_EQ(streams.output->writeMaxLength(&byte, 1), -1);
  EXPECT_EQ(streams.input->readMaxLength(&byte, 1), -1);
}

TEST(SocketStream, ClosingBothStreamsClosesTheSocket) {
  bool peerSawEnd = false;
  auto peer = std::make_unique<testsupport::OneConnectionPeer>([&](tcp::socket& s) {
    char buffer[1];
    boost::system::error_code ec;
    s.read_some(asio::buffer(buffer), ec);
    peerSawEnd = ec == asio::error::eof;
  });
  auto streams = getStreamsToHostPort("127.0.0.1", peer->port());
  Recorder recorder;
  streams.output->setDelegate(&recorder);
  streams.input->open();
  streams.output->open();
  waitFor([&] { return recorder.count("out", StreamEvent::OpenCompleted) == 1; });
  streams.input->close();
  streams.output->close();
  peer.reset();  // joins the peer's thread, which ends when it sees the end
  EXPECT_TRUE(peerSawEnd);
}

namespace {
struct UdpRecorder : UdpSocketDelegate {
  std::vector<std::string> events;
  std::vector<std::uint8_t> datagram;
  void udpSocketDidSendDataWithTag(UdpSocket&, long tag) override { events.push_back("sent " + std::to_string(tag)); }
  void udpSocketDidReceiveData(UdpSocket&, const std::vector<std::uint8_t>& d, long tag, const std::string&,
                               int) override {
    datagram = d;
    events.push_back("received " + std::to_string(tag));
  }
  void udpSocketDidNotReceiveDataWithTag(UdpSocket&, long tag, const std::string&) override {
    events.push_back("nothing " + std::to_string(tag));
  }
};
}  // namespace

TEST(UdpSocket, SendsAndReceivesOneDatagramWithItsTag) {
  asio::io_context context;
  asio::ip::udp::socket echo(context, asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), 0));
  std::thread echoThread([&] {
    std::uint8_t buffer[512]{};
    asio::ip::udp::endpoint from;
    size_t n = echo.receive_from(asio::buffer(buffer), from);
    buffer[0] ^= 0xFF;
    echo.send_to(asio::buffer(buffer, n), from);
  });
  UdpRecorder recorder;
  UdpSocket socket(&recorder);
  socket.sendDataToHostPortWithTimeoutTag({1, 2, 3}, "127.0.0.1", echo.local_endpoint().port(), 100, 5353);
  socket.receiveWithTimeoutTag(10, 5353);
  waitFor([&] { return recorder.events.size() == 2; });
  echoThread.join();
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"sent 5353", "received 5353"}));
  EXPECT_EQ(recorder.datagram, (std::vector<std::uint8_t>{0xFE, 2, 3}));
}

TEST(UdpSocket, ReceiveTimesOutByTheRunLoopClock) {
  ManualClock clock;
  UdpRecorder recorder;
  UdpSocket socket(&recorder);
  socket.receiveWithTimeoutTag(10, 7);
  clock.advanceSeconds(9.9);
  EXPECT_TRUE(recorder.events.empty());
  clock.advanceSeconds(0.2);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"nothing 7"}));
}

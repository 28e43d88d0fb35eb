/*
 * Sends UDP datagrams at once and waits for one datagram at a time, reporting outcomes to the
 * delegate with the caller's tag. The socket opens at the first send or receive and is tied to the
 * main run loop. Its state lives in a shared Impl that the handlers reach through weak pointers,
 * so a handler that runs after the UdpSocket is gone finds nothing and stops. Closing silences the
 * outcomes still pending.
 */
#include "platform/net/UdpSocket.h"

#include <boost/asio/ip/udp.hpp>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimerHandle.h"

namespace platform {

using boost::asio::ip::udp;

struct UdpSocket::Impl : std::enable_shared_from_this<Impl> {
  Impl(UdpSocket& owner, UdpSocketDelegate* delegate)
      : owner(owner), delegate(delegate), socket(RunLoop::main().context()) {}

  // Binds to port 0, so the system picks a free local port; later sends and receives keep using it
  // while the socket stays open.
  bool ensureOpen(std::string& error) {
    if (socket.is_open()) return true;
    boost::system::error_code ec;
    socket.open(udp::v4(), ec);
    if (!ec) socket.bind(udp::endpoint(udp::v4(), 0), ec);
    if (ec) error = ec.message();
    return !ec;
  }

  UdpSocket& owner;
  UdpSocketDelegate* delegate;
  udp::socket socket;
  udp::endpoint sender;
  // Larger than the 65,507 bytes a UDP datagram over IPv4 can carry, so no datagram is cut short.
  std::vector<std::uint8_t> receiveBuffer = std::vector<std::uint8_t>(65536);
  TimerHandle receiveTimer;
  bool receiving = false;
  bool closed = false;
};

UdpSocket::UdpSocket(UdpSocketDelegate* delegate) : impl_(std::make_shared<Impl>(*this, delegate)) {}

UdpSocket::~UdpSocket() { close(); }

void UdpSocket::sendDataToHostPortWithTimeoutTag(const std::vector<std::uint8_t>& datagram, const std::string& host,
                                                 int port, double /*timeoutSeconds*/, long tag) {
  // A datagram leaves at once or not at all, so the send time-out never comes into play.
  auto impl = impl_;
  std::string error;
  boost::system::error_code ec;
  // Parses a numeric address and looks no name up, so "localhost" ends as an error report.
  auto address = boost::asio::ip::make_address_v4(host, ec);
  if (ec) error = "not an IPv4 address: " + host;
  if (error.empty() && impl->ensureOpen(error)) {
    impl->socket.send_to(boost::asio::buffer(datagram), udp::endpoint(address, static_cast<unsigned short>(port)), 0,
                         ec);
    if (ec) error = ec.message();
  }
  std::weak_ptr<Impl> weak = impl;
  RunLoop::main().performOnMainThread([weak, tag, error] {
    // The lock also keeps Impl alive through the delegate call, should the delegate destroy the
    // socket there.
    auto self = weak.lock();
    if (!self || self->closed || !self->delegate) return;
    if (error.empty())
      self->delegate->udpSocketDidSendDataWithTag(self->owner, tag);
    else
      self->delegate->udpSocketDidNotSendDataWithTag(self->owner, tag, error);
  });
}

void UdpSocket::receiveWithTimeoutTag(double timeoutSeconds, long tag) {
  auto impl = impl_;
  std::string error;
  // The closed test comes first, so ensureOpen never reopens a closed socket here. A second
  // receive is refused under its own tag and leaves the waiting one alone.
  if (impl->closed || impl->receiving || !impl->ensureOpen(error)) {
    std::weak_ptr<Impl> weak = impl;
    if (error.empty()) error = impl->closed ? "socket closed" : "a receive is already waiting";
    RunLoop::main().performOnMainThread([weak, tag, error] {
      auto self = weak.lock();
      if (self && !self->closed && self->delegate)
        self->delegate->udpSocketDidNotReceiveDataWithTag(self->owner, tag, error);
    });
    return;
  }
  impl->receiving = true;
  std::weak_ptr<Impl> weak = impl;
  impl->receiveTimer.start(timeoutSeconds, false, [weak, tag] {
    auto self = weak.lock();
    if (!self || !self->receiving) return;
    self->receiving = false;
    boost::system::error_code ec;
    self->socket.cancel(ec);
    if (self->delegate) self->delegate->udpSocketDidNotReceiveDataWithTag(self->owner, tag, "timed out");
  });
  impl->socket.async_receive_from(
      boost::asio::buffer(impl->receiveBuffer), impl->sender,
      [weak, tag](const boost::system::error_code& ec, std::size_t n) {
        auto self = weak.lock();
        if (!self || !self->receiving || self->closed) return;
        self->receiving = false;
        self->receiveTimer.stop();
        if (!self->delegate) return;
        if (ec) {
          self->delegate->udpSocketDidNotReceiveDataWithTag(self->owner, tag, ec.message());
          return;
        }
        // Copied out before the delegate runs, because it may start the next receive, which reuses
        // the buffer.
        std::vector<std::uint8_t> datagram(self->receiveBuffer.begin(), self->receiveBuffer.begin() + n);
        self->delegate->udpSocketDidReceiveData(self->owner, datagram, tag, self->sender.address().to_string(),
                                                self->sender.port());
      });
}

void UdpSocket::close() {
  // Set before the socket closes, so the aborted receive's handler returns without a report.
  impl_->closed = true;
  impl_->receiving = false;
  impl_->receiveTimer.stop();
  boost::system::error_code ec;
  impl_->socket.close(ec);
}

}  // namespace platform

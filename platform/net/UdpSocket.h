#pragma once
// An asynchronous UDP socket on the main run loop: sends with a time-out and a tag, and receives
// one datagram at a time with a time-out and a tag. Callbacks arrive on the main run loop.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class UdpSocket;

class UdpSocketDelegate {
 public:
  virtual ~UdpSocketDelegate() = default;
  virtual void udpSocketDidSendDataWithTag(UdpSocket&, long /*tag*/) {}
  virtual void udpSocketDidNotSendDataWithTag(UdpSocket&, long /*tag*/, const std::string& /*error*/) {}
  virtual void udpSocketDidReceiveData(UdpSocket&, const std::vector<std::uint8_t>& /*datagram*/, long /*tag*/,
                                       const std::string& /*fromHost*/, int /*fromPort*/) {}
  virtual void udpSocketDidNotReceiveDataWithTag(UdpSocket&, long /*tag*/, const std::string& /*error*/) {}
};

class UdpSocket {
 public:
  // The delegate is not owned; it must outlive the socket or close it first.
  explicit UdpSocket(UdpSocketDelegate* delegate);
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  void sendDataToHostPortWithTimeoutTag(const std::vector<std::uint8_t>& datagram, const std::string& host, int port,
                                        double timeoutSeconds, long tag);
  // Waits for one datagram; "did not receive" after the time-out.
  void receiveWithTimeoutTag(double timeoutSeconds, long tag);
  void close();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform

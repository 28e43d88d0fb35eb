#pragma once
// Relays the rendering server's DNS queries to the resolver over UDP and hands the replies
// back with the source port of their query. One UDP socket per source port, closed once no
// reply is awaited on it any more (after its reply or its time-out). At most kMaxSockets are
// open: a query from a new port beyond that closes the socket opened longest ago.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/UdpSocket.h"

namespace tandor {

class DnsProxy;

class DnsProxyDelegate {
 public:
  virtual ~DnsProxyDelegate() = default;
  virtual void receivedDataFromDnsServerWithSourcePortAndData(DnsProxy& proxy, int sourcePort,
                                                              const std::vector<std::uint8_t>& datagram) = 0;
};

class DnsProxy {
 public:
  static constexpr double kSendTimeout = 100.0;
  static constexpr double kReceiveTimeout = 10.0;
  static constexpr std::size_t kMaxSockets = 256;

  DnsProxy();
  ~DnsProxy();

  void setDelegate(DnsProxyDelegate* delegate) { delegate_ = delegate; }
  void writeDataForSourcePortWithData(int sourcePort, const std::vector<std::uint8_t>& datagram);

  // The resolver every query goes to: by default the first IPv4 "nameserver" of
  // /etc/resolv.conf on port 53. Tests point it at a loopback fake.
  static void setResolver(const std::string& address, int port);
  static std::pair<std::string, int> resolver();

  std::size_t openSocketCount() const { return sockets_.size(); }

 private:
  class PortSocket;
  // Closes the port's socket unless a query is awaiting its reply on it again.
  void closeIfIdle(int sourcePort);
  void closeOldestSocket();

  DnsProxyDelegate* delegate_ = nullptr;
  std::map<int, std::unique_ptr<PortSocket>> sockets_;
  std::uint64_t socketsOpened_ = 0;
};

// The first IPv4 nameserver in a resolv.conf text, or nullopt.
std::optional<std::string> firstNameserver(const std::string& resolvConf);

}  // namespace tandor

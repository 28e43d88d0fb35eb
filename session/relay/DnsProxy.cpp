/*
 * Relays DNS datagrams to one resolver, using a separate UDP socket for each source port. A
 * datagram opens or reuses its port's socket; the port travels as the socket's tag and comes back
 * with the reply, which goes to the delegate. Each socket counts its unanswered queries and, when
 * none is left, has the proxy close it in a later turn of the main run loop. The resolver address
 * is shared by all proxies under a mutex.
 */
#include "session/relay/DnsProxy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <mutex>
#include <sstream>

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"

namespace tandor {
namespace {
constexpr const char* fallbackResolver = "1.1.1.1";
constexpr int dnsPort = 53;

std::mutex resolverMutex;
std::optional<std::pair<std::string, int>> configuredResolver;

std::string systemResolver() {
  auto bytes = platform::readFile("/etc/resolv.conf");
  if (!bytes) return fallbackResolver;
  return firstNameserver(std::string(bytes->begin(), bytes->end())).value_or(fallbackResolver);
}
}  // namespace

// Takes the first IPv4 entry: inet_pton with AF_INET refuses an IPv6 address, so "nameserver ::1"
// is passed over and the search goes on.
std::optional<std::string> firstNameserver(const std::string& resolvConf) {
  std::istringstream lines(resolvConf);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string keyword, address;
    words >> keyword >> address;
    in_addr parsed{};
    if (keyword == "nameserver" && ::inet_pton(AF_INET, address.c_str(), &parsed) == 1) return address;
  }
  return std::nullopt;
}

void DnsProxy::setResolver(const std::string& address, int port) {
  std::lock_guard lock(resolverMutex);
  configuredResolver = std::make_pair(address, port);
}

std::pair<std::string, int> DnsProxy::resolver() {
  std::lock_guard lock(resolverMutex);
  // The system file is read at most once, on first use without a set resolver; later edits to it
  // are not noticed.
  if (!configuredResolver) configuredResolver = std::make_pair(systemResolver(), dnsPort);
  return *configuredResolver;
}

// The socket of one source port: a receive follows each send; the socket reports back when
// none of its queries awaits a reply any more.
class DnsProxy::PortSocket : public platform::UdpSocketDelegate {
 public:
  PortSocket(DnsProxy& proxy, int sourcePort, std::uint64_t opened)
      : proxy_(proxy), sourcePort_(sourcePort), opened_(opened), socket_(this) {}

  std::uint64_t opened() const { return opened_; }

  void send(const std::vector<std::uint8_t>& datagram) {
    // Asked for at every send, so a changed resolver also applies to sockets already open.
    auto [address, port] = DnsProxy::resolver();
    ++awaiting_;
    socket_.sendDataToHostPortWithTimeoutTag(datagram, address, port, kSendTimeout, sourcePort_);
  }

  bool idle() const { return awaiting_ == 0; }

  void udpSocketDidSendDataWithTag(platform::UdpSocket& socket, long tag) override { receiveNext(socket, tag); }
  void udpSocketDidNotSendDataWithTag(platform::UdpSocket&, long, const std::string&) override { settle(); }
  void udpSocketDidReceiveData(platform::UdpSocket& socket, const std::vector<std::uint8_t>& datagram, long tag,
                               const std::string&, int) override {
    // Cleared before receiveNext below, which would otherwise return without asking for the next
    // reply.
    receiving_ = false;
    if (proxy_.delegate_)
      proxy_.delegate_->receivedDataFromDnsServerWithSourcePortAndData(proxy_, static_cast<int>(tag), datagram);
    settle();
    if (awaiting_ > 0) receiveNext(socket, tag);
  }
  void udpSocketDidNotReceiveDataWithTag(platform::UdpSocket&, long, const std::string&) override {
    // Nothing within the time-out: every query still open on this socket is given up.
    receiving_ = false;
    // Whatever the count was, settle then brings it to 0 and posts the close.
    awaiting_ = 1;
    settle();
  }

 private:
  void receiveNext(platform::UdpSocket& socket, long tag) {
    // One receive at a time: if two sends complete before a reply, the second receive is requested
    // once the first reply has come.
    if (receiving_) return;
    receiving_ = true;
    socket.receiveWithTimeoutTag(kReceiveTimeout, tag);
  }
  void settle() {
    if (awaiting_ > 0) --awaiting_;
    if (awaiting_ == 0) {
      // Closing from inside the socket's own callback: let the callback return first.
      DnsProxy* proxy = &proxy_;
      int port = sourcePort_;
      // The weak pointer expires with this socket, and the proxy owns its sockets, so the raw
      // proxy pointer is not used after the proxy has gone.
      platform::RunLoop::main().performOnMainThread([weak = std::weak_ptr<bool>(alive_), proxy, port] {
        if (!weak.expired()) proxy->closeIfIdle(port);
      });
    }
  }

  DnsProxy& proxy_;
  int sourcePort_;
  std::uint64_t opened_;
  platform::UdpSocket socket_;
  int awaiting_ = 0;
  bool receiving_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

DnsProxy::DnsProxy() = default;
DnsProxy::~DnsProxy() = default;

void DnsProxy::writeDataForSourcePortWithData(int sourcePort, const std::vector<std::uint8_t>& datagram) {
  // Room is made before the new entry goes in, and only for a port without a socket, so the map
  // stays within kMaxSockets.
  if (!sockets_.count(sourcePort) && sockets_.size() >= kMaxSockets) closeOldestSocket();
  auto& socket = sockets_[sourcePort];
  if (!socket) socket = std::make_unique<PortSocket>(*this, sourcePort, ++socketsOpened_);
  socket->send(datagram);
}

// Oldest means opened first, not least recently used: a socket still awaiting replies can be
// closed, and those replies are lost.
void DnsProxy::closeOldestSocket() {
  auto oldest = std::min_element(sockets_.begin(), sockets_.end(),
                                 [](const auto& a, const auto& b) { return a.second->opened() < b.second->opened(); });
  if (oldest != sockets_.end()) sockets_.erase(oldest);
}

void DnsProxy::closeIfIdle(int sourcePort) {
  auto it = sockets_.find(sourcePort);
  // Checked again because a new query may have been sent on this port after the close was posted.
  if (it != sockets_.end() && it->second->idle()) sockets_.erase(it);
}

}  // namespace tandor

#include "tests/peers/FloodServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>

namespace peers {

namespace {
constexpr int kPollMilliseconds = 50;
}

FloodServer::FloodServer(const std::string& address, unsigned short port, Plan plan) : plan_(std::move(plan)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(port);
  if (listener_ < 0 || ::inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1 ||
      ::bind(listener_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 || ::listen(listener_, 4) != 0) {
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("flood server cannot bind " + address + ":" + std::to_string(port));
  }
  socklen_t length = sizeof bound;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
  port_ = ntohs(bound.sin_port);
  thread_ = std::thread([this] { serve(); });
}

FloodServer::~FloodServer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

void FloodServer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, kPollMilliseconds) != 1) continue;
    int socket = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) continue;
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    connected_ = true;
    floodOne(socket);
    ::close(socket);
  }
}

void FloodServer::floodOne(int socket) {
  std::string pending = plan_.opening.empty() ? plan_.unit : plan_.opening;
  std::size_t sent = 0;
  std::array<char, 65536> sink{};
  while (!stopping_) {
    pollfd ready{socket, static_cast<short>((plan_.reads ? POLLIN : 0) | (pending.empty() ? 0 : POLLOUT)), 0};
    if (::poll(&ready, 1, kPollMilliseconds) <= 0) continue;
    if (ready.revents & (POLLERR | POLLHUP)) break;
    if (ready.revents & POLLIN) {
      long n = ::recv(socket, sink.data(), sink.size(), 0);
      if (n == 0) break;
    }
    if (ready.revents & POLLOUT) {
      long n = ::send(socket, pending.data() + sent, pending.size() - sent, MSG_NOSIGNAL);
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
      if (n > 0) {
        sent += static_cast<std::size_t>(n);
        bytesSent_ += static_cast<std::uint64_t>(n);
      }
      if (sent == pending.size()) {
        pending = plan_.unit;
        sent = 0;
      }
    }
  }
  if (!stopping_) closedByPeer_ = true;
}

}  // namespace peers

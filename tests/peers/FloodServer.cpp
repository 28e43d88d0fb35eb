/*
 * Accepts one connection at a time and sends to it as fast as the socket takes bytes, to show how
 * a receiver copes. The constructor binds the listener and starts a thread in serve, which hands
 * each accepted socket to floodOne until the peer leaves or stopping_ is set. Meanwhile other
 * threads can ask bytesWaitingForDevice, which finds the connection in the kernel's table through
 * connectionKey_, shared under mutex_.
 */
#include "tests/peers/FloodServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace peers {

namespace {
// Bounds each wait, so that the thread notices stopping_ soon even when nothing happens on the
// socket.
constexpr int kPollMilliseconds = 50;

// An IPv4 end as /proc/net/tcp writes it: the address's four bytes as one number in the
// machine's order, then the port, in hexadecimal.
std::string tableEnd(const sockaddr_in& end) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X:%04X", static_cast<unsigned>(end.sin_addr.s_addr),
                static_cast<unsigned>(ntohs(end.sin_port)));
  return text;
}

// "device-end server-end" of the accepted `socket`.
std::string connectionKey(int socket) {
  sockaddr_in device{}, server{};
  socklen_t deviceLength = sizeof device, serverLength = sizeof server;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&device), &deviceLength) != 0 ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&server), &serverLength) != 0) {
    return {};
  }
  return tableEnd(device) + " " + tableEnd(server);
}
}  // namespace

FloodServer::FloodServer(const std::string& address, unsigned short port, Plan plan) : plan_(std::move(plan)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(port);
  if (listener_ < 0 || ::inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1 ||
      ::bind(listener_, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 || ::listen(listener_, 4) != 0) {
    // A constructor that throws gets no destructor call, so the listener is closed here.
    if (listener_ >= 0) ::close(listener_);
    throw std::runtime_error("flood server cannot bind " + address + ":" + std::to_string(port));
  }
  socklen_t length = sizeof bound;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&bound), &length);
  // Read back from the socket because port 0 lets the system choose one.
  port_ = ntohs(bound.sin_port);
  thread_ = std::thread([this] { serve(); });
}

// The thread polls the listener, so it has to end before the listener is closed.
FloodServer::~FloodServer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

void FloodServer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, kPollMilliseconds) != 1) continue;
    // Non-blocking, so that a send to a full socket returns at once and floodOne can get back to
    // its stopping_ check.
    int socket = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) continue;
    int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    {
      std::lock_guard lock(mutex_);
      connectionKey_ = connectionKey(socket);
    }
    // Set after the key, so whoever sees the connection reported can already look up its row.
    connected_ = true;
    floodOne(socket);
    {
      std::lock_guard lock(mutex_);
      connectionKey_.clear();
    }
    ::close(socket);
  }
}

void FloodServer::floodOne(int socket) {
  std::string pending = plan_.opening.empty() ? plan_.unit : plan_.opening;
  std::size_t sent = 0;
  std::array<char, 65536> sink{};
  std::string received;  // the end of what came, where an answer may begin
  while (!stopping_) {
    // With nothing to send, POLLOUT is not asked for, as it would be ready at once and spin the
    // loop. Errors and hang-ups are reported even when neither event is requested.
    pollfd ready{socket, static_cast<short>((plan_.reads ? POLLIN : 0) | (pending.empty() ? 0 : POLLOUT)), 0};
    if (::poll(&ready, 1, kPollMilliseconds) <= 0) continue;
    if (ready.revents & (POLLERR | POLLHUP)) break;
    if (ready.revents & POLLIN) {
      long n = ::recv(socket, sink.data(), sink.size(), 0);
      if (n == 0) break;
      if (n > 0 && !plan_.answer.empty()) countAnswers(received, std::string_view(sink.data(), n));
    }
    if (ready.revents & POLLOUT) {
      // May take only part of pending; sent remembers how far it got. MSG_NOSIGNAL turns a closed
      // peer into an error return instead of a SIGPIPE that ends the process.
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
  // Leaving by break means the peer closed or the connection failed; a stop asked for by the
  // destructor does not count.
  if (!stopping_) closedByPeer_ = true;
}

// Finds answers split across reads: for "abc", a read ending in "ab" keeps those two bytes and the
// next "c" completes it. Counted bytes are dropped, so none counts twice. The answer must not be
// empty, or the search would never advance.
void FloodServer::countAnswers(std::string& received, std::string_view bytes) {
  received.append(bytes);
  const std::string& answer = plan_.answer;
  std::size_t at = 0;
  for (std::size_t found; (found = received.find(answer, at)) != std::string::npos; at = found + answer.size()) {
    ++answers_;
  }
  // Only an answer's length less one can still begin one.
  received.erase(0, std::max(at, received.size() - std::min(received.size(), answer.size() - 1)));
}

// The device's row is in this machine's table only if it runs here too. Gives nullopt without a
// connection, a matching row or readable numbers.
std::optional<std::uint64_t> FloodServer::bytesWaitingForDevice() const {
  std::string key;
  {
    std::lock_guard lock(mutex_);
    key = connectionKey_;
  }
  if (key.empty()) return std::nullopt;
  // Each row: "N: local remote state tx_queue:rx_queue ..."; the device's row has its own end
  // first, and its rx_queue counts what arrived and is not read yet.
  std::ifstream table("/proc/net/tcp");
  std::string line;
  while (std::getline(table, line)) {
    const auto colon = line.find(": ");
    if (colon == std::string::npos || line.compare(colon + 2, key.size(), key) != 0) continue;
    unsigned state = 0, sendQueue = 0, receiveQueue = 0;
    // The numbers are hexadecimal: a queue of 0001F400 means 128000 bytes.
    if (std::sscanf(line.c_str() + colon + 2 + key.size(), " %X %X:%X", &state, &sendQueue, &receiveQueue) != 3) {
      return std::nullopt;
    }
    return receiveQueue;
  }
  return std::nullopt;
}

}  // namespace peers

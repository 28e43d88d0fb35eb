/*
 * Opens its connections in the constructor, sends the opening bytes its mode calls for, then
 * leaves a thread to drip single bytes. sockets_ is complete before that thread starts and does
 * not change afterwards, so it needs no lock. The destructor joins the thread before closing, so
 * no byte goes to a closed descriptor.
 */
#include "tests/support/HostilePeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tests/support/Patience.h"

namespace testsupport {
namespace {

sockaddr_in loopback(const std::string& address, unsigned short port) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
  return at;
}

// A connection from `from` to the server, or -1 (refused, out of descriptors).
int connectFrom(const std::string& from, unsigned short port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Binding to `from` with port 0 fixes the address the server sees and lets the system pick the
  // port.
  auto self = loopback(from, 0);
  auto server = loopback("127.0.0.1", port);
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0 ||
      ::connect(s, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
    if (s >= 0) ::close(s);
    return -1;
  }
  return s;
}

// A full send buffer must not hold up the other sockets, and a connection the server has closed
// must not raise SIGPIPE in the test.
void sendNow(int s, const std::string& bytes) { ::send(s, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL); }

}  // namespace

HostilePeers::HostilePeers(unsigned short port, Attack attack, int addresses, int perAddress) {
  for (int a = 0; a < addresses; ++a) {
    std::string from = "127.0.0." + std::to_string(10 + a);
    for (int i = 0; i < perAddress; ++i) {
      int s = connectFrom(from, port);
      if (s < 0) continue;
      sockets_.push_back(s);
      // At ten bytes a second for 60 s about 600 bytes of the promised 1000000 arrive, so the body
      // stays incomplete.
      if (attack == Attack::SlowBodies) sendNow(s, "PUT /x HTTP/1.1\r\nHost: a\r\nContent-Length: 1000000\r\n\r\n");
      if (attack == Attack::SlowHeaders) sendNow(s, "GET / HTTP/1.1\r\n");
    }
  }
  if (attack == Attack::IdleFlood) return;
  std::string drip = attack == Attack::SlowHeaders ? "X" : "y";
  trickle_ = std::thread([this, drip] {
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
      for (int s : sockets_) sendNow(s, drip);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
}

HostilePeers::~HostilePeers() {
  stop_ = true;
  if (trickle_.joinable()) trickle_.join();
  for (int s : sockets_) ::close(s);
}

}  // namespace testsupport

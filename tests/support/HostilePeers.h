#pragma once
// Peers that hold an HTTP server's connections the way attackers do, on the loopback network:
// each of `addresses` addresses (127.0.0.10 on) opens `perAddress` connections and keeps them in
// the manner of its attack, one byte per connection every 100 ms, until destroyed (or for
// kPatience at most).
#include <atomic>
#include <thread>
#include <vector>

namespace testsupport {

enum class Attack {
  IdleFlood,    // connects and sends nothing
  SlowHeaders,  // trickles a request head that never ends
  SlowBodies,   // sends a head, then trickles its body
};

class HostilePeers {
 public:
  HostilePeers(unsigned short port, Attack attack, int addresses, int perAddress);
  ~HostilePeers();
  HostilePeers(const HostilePeers&) = delete;
  HostilePeers& operator=(const HostilePeers&) = delete;

 private:
  std::vector<int> sockets_;
  std::atomic<bool> stop_{false};
  std::thread trickle_;
};

}  // namespace testsupport

#pragma once
// A hostile rendering server on a loopback address, for one session at a time: once a session
// connects it sends an opening, then the same bytes again and again, as fast as the device
// takes them, until the device closes the connection or the server is destroyed. It reads and
// drops what the device sends, or reads nothing at all. Runs on its own thread; every accessor
// is safe from the test's thread.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace peers {

class FloodServer {
 public:
  struct Plan {
    std::string opening;       // sent once, first
    std::string unit;          // then sent over and over (nothing more when empty)
    bool reads = true;         // false: the device's bytes are never read
  };

  // Binds `address`:`port` (port 0: any free one); throws when the address cannot be bound.
  FloodServer(const std::string& address, unsigned short port, Plan plan);
  ~FloodServer();
  FloodServer(const FloodServer&) = delete;
  FloodServer& operator=(const FloodServer&) = delete;

  unsigned short port() const { return port_; }
  // A session has connected.
  bool connected() const { return connected_.load(); }
  // Bytes of the flood (opening included) that the device has taken so far.
  std::uint64_t bytesSent() const { return bytesSent_.load(); }
  // The device closed or reset the connection.
  bool closedByPeer() const { return closedByPeer_.load(); }

 private:
  void serve();
  void floodOne(int socket);

  Plan plan_;
  int listener_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> closedByPeer_{false};
  std::atomic<std::uint64_t> bytesSent_{0};
  std::thread thread_;
};

}  // namespace peers

#pragma once
// A hostile rendering server on a loopback address, for one session at a time: once a session
// connects it sends an opening, then the same bytes again and again, as fast as the device
// takes them, until the device closes the connection or the server is destroyed. It reads and
// drops what the device sends, or reads nothing at all. Runs on its own thread; every accessor
// is safe from the test's thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace peers {

class FloodServer {
 public:
  struct Plan {
    std::string opening;  // sent once, first
    std::string unit;     // then sent over and over (nothing more when empty)
    bool reads = true;    // false: the device's bytes are never read
    std::string answer;   // what the device sends for each packet it handles, counted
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
  // Bytes of the flood that have reached the device's end of the session's connection and wait
  // there to be read, as the system's table of connections lists them; nullopt without a session.
  // The device's reading shows here at once, where bytesSent grows only once the device's system
  // asks for more, after much of what waits has been read.
  std::optional<std::uint64_t> bytesWaitingForDevice() const;
  // How often the plan's answer has come from the device so far: a flood of packets so small
  // that the device reads them slowly shows its progress here.
  std::uint64_t answers() const { return answers_.load(); }
  // The device closed or reset the connection.
  bool closedByPeer() const { return closedByPeer_.load(); }

 private:
  void serve();
  void floodOne(int socket);
  // Counts the answers that `bytes`, after the kept end of what came before, complete.
  void countAnswers(std::string& received, std::string_view bytes);

  Plan plan_;
  int listener_ = -1;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> connected_{false};
  std::atomic<bool> closedByPeer_{false};
  std::atomic<std::uint64_t> bytesSent_{0};
  std::atomic<std::uint64_t> answers_{0};
  // The session's connection as the system's table writes it: the device's end, then the
  // server's ("" without a session).
  mutable std::mutex mutex_;
  std::string connectionKey_;
  std::thread thread_;
};

}  // namespace peers

#pragma once
// A TCP peer on 127.0.0.1 that accepts one connection and runs a script on it, on its own
// thread. The destructor waits for the script to end.
#include <boost/asio/ip/tcp.hpp>
#include <functional>
#include <thread>

namespace testsupport {

class OneConnectionPeer {
 public:
  using Script = std::function<void(boost::asio::ip::tcp::socket&)>;

  explicit OneConnectionPeer(Script script)
      : acceptor_(context_, {boost::asio::ip::address_v4::loopback(), 0}), thread_([this, script] {
          boost::asio::ip::tcp::socket socket(context_);
          acceptor_.accept(socket);
          script(socket);
        }) {}
  ~OneConnectionPeer() { waitForScript(); }
  // Waits for the script to end; what it wrote may be read after this.
  void waitForScript() {
    if (thread_.joinable()) thread_.join();
  }
  OneConnectionPeer(const OneConnectionPeer&) = delete;
  OneConnectionPeer& operator=(const OneConnectionPeer&) = delete;

  int port() const { return acceptor_.local_endpoint().port(); }

 private:
  boost::asio::io_context context_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
};

// A port on 127.0.0.1 that refuses connections; it stays bound (never listening) until the test
// program ends, so no other test takes it meanwhile.
int closedLoopbackPort();

}  // namespace testsupport

#include "tests/support/OneConnectionPeer.h"

#include <memory>
#include <mutex>
#include <vector>

namespace testsupport {

int closedLoopbackPort() {
  // A socket bound to the port and never listening: connections are refused at once, and no
  // other test can take the port while this program runs.
  static std::mutex mutex;
  static boost::asio::io_context context;
  static std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> reserved;
  std::lock_guard lock(mutex);
  auto socket = std::make_unique<boost::asio::ip::tcp::socket>(context, boost::asio::ip::tcp::v4());
  socket->bind({boost::asio::ip::address_v4::loopback(), 0});
  int port = socket->local_endpoint().port();
  reserved.push_back(std::move(socket));
  return port;
}

}  // namespace testsupport

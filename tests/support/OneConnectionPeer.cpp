#include "tests/support/OneConnectionPeer.h"

namespace testsupport {

int closedLoopbackPort() {
  boost::asio::io_context context;
  boost::asio::ip::tcp::acceptor probe(context, {boost::asio::ip::address_v4::loopback(), 0});
  return probe.local_endpoint().port();
}

}  // namespace testsupport

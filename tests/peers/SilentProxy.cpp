/*
 * Relays TCP connections to a server on a background thread until told to go silent. Each accepted
 * connection becomes a link of two sockets, with one pump per direction that reads, writes and
 * reads again. Silencing sets an atomic flag that a pump checks after each read, so the chain
 * stops while the sockets stay open in the list of links.
 */
#include "tests/peers/SilentProxy.h"

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio.hpp>

namespace peers {

namespace asio = boost::asio;
using asio::ip::tcp;

// One accepted connection and, unless it was held from the start, its connection to the server.
struct SilentProxyLink {
  explicit SilentProxyLink(asio::io_context& context) : device(context), server(context) {}
  tcp::socket device;
  tcp::socket server;
  std::atomic<bool> silent{false};
};

// Forwards what `from` sends to `to` until the link is silenced; then what arrives is dropped
// and nothing more is read, while both sockets stay open.
namespace {

using Link = SilentProxyLink;

void pump(const std::shared_ptr<Link>& link, tcp::socket& from, tcp::socket& to) {
  // Shared with both handlers, because the bytes must outlive the write that sends them.
  auto buffer = std::make_shared<std::array<char, 16384>>();
  from.async_read_some(asio::buffer(*buffer),
                       [link, &from, &to, buffer](boost::system::error_code error, std::size_t count) {
                         // A read pending when the link is silenced still completes once; its
                         // bytes are dropped here and no further read is started.
                         if (error || link->silent) return;
                         asio::async_write(to, asio::buffer(buffer->data(), count),
                                           [link, &from, &to, buffer](boost::system::error_code written, std::size_t) {
                                             // The next read waits for the write to finish, which
                                             // keeps the bytes in order and lets one buffer serve.
                                             if (!written) pump(link, from, to);
                                           });
                       });
}

}  // namespace

struct SilentProxy::Impl {
  asio::io_context context;
  tcp::acceptor acceptor{context};
  tcp::endpoint server;
  std::thread thread;
  std::atomic<bool> silenceAll{false};
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<Link>> links;

  void accept() {
    auto link = std::make_shared<Link>(context);
    acceptor.async_accept(link->device, [this, link](boost::system::error_code error) {
      if (error) return;
      {
        std::lock_guard lock(mutex);
        // Links stay in the list until the proxy is destroyed. That keeps silenced sockets open,
        // and held connections count in connections() too.
        links.push_back(link);
      }
      accept();
      if (silenceAll) {
        link->silent = true;
        return;
      }
      link->server.async_connect(server, [link](boost::system::error_code connected) {
        if (connected) return;
        pump(link, link->device, link->server);
        pump(link, link->server, link->device);
      });
    });
  }
};

SilentProxy::SilentProxy(const std::string& address, const std::string& serverAddress, unsigned short serverPort)
    : impl_(std::make_shared<Impl>()) {
  impl_->server = tcp::endpoint(asio::ip::make_address(serverAddress), serverPort);
  tcp::endpoint local(asio::ip::make_address(address), 0);
  impl_->acceptor.open(local.protocol());
  impl_->acceptor.set_option(tcp::acceptor::reuse_address(true));
  impl_->acceptor.bind(local);
  impl_->acceptor.listen();
  // Gives the context its first work before the thread starts, as run() would otherwise return at
  // once.
  impl_->accept();
  impl_->thread = std::thread([impl = impl_.get()] { impl->context.run(); });
}

SilentProxy::~SilentProxy() {
  // Pending handlers are abandoned, not run; the join then makes sure that none is still using
  // Impl.
  impl_->context.stop();
  impl_->thread.join();
}

unsigned short SilentProxy::port() const { return impl_->acceptor.local_endpoint().port(); }

void SilentProxy::silenceOpenConnections() {
  std::lock_guard lock(impl_->mutex);
  for (auto& link : impl_->links) link->silent = true;
}

void SilentProxy::silenceEverything() {
  // Set before walking the list. A link added after the walk finds the flag set in accept(), and
  // one added before it is silenced by the walk, so none slips through.
  impl_->silenceAll = true;
  silenceOpenConnections();
}

std::size_t SilentProxy::connections() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->links.size();
}

}  // namespace peers

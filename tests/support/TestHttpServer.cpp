/*
 * Runs a blocking HTTP server with one thread that accepts and one more thread for each
 * connection. A connection thread reads a request, records it, asks the handler for an answer and
 * writes that answer in the way its fields ask, until the connection ends. One mutex guards the
 * stop flag, the socket list and the recorded requests; the condition variable wakes answers that
 * are delayed, withheld or stalled. The destructor sets the flag, breaks the blocking calls and
 * joins the threads before the state they use goes away.
 */
#include "tests/support/TestHttpServer.h"

#include <functional>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "tests/support/SelfSignedCertificate.h"

namespace testsupport {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

struct TestHttpServer::Impl {
  Impl(Handler h, const tcp::endpoint& endpoint, Security security)
      : handler(std::move(h)), acceptor(context, endpoint) {
    if (security == Security::SelfSignedTls) {
      tls.emplace(asio::ssl::context::tls_server);
      useSelfSignedCertificate(tls->native_handle());
    }
  }

  void acceptLoop() {
    while (true) {
      auto socket = std::make_shared<tcp::socket>(context);
      boost::system::error_code ec;
      acceptor.accept(*socket, ec);
      // Checking the flag and adding the socket happen under one lock: either the destructor finds
      // the socket in the list and shuts it down, or this loop sees the flag and starts no thread.
      std::lock_guard lock(mutex);
      if (stopping || ec) return;
      sockets.push_back(socket);
      connections.emplace_back([this, socket] {
        if (!tls) {
          serve(*socket, *socket);
          return;
        }
        // The TLS stream only refers to the socket, so shutting down the listed socket also ends a
        // handshake or read in progress here.
        asio::ssl::stream<tcp::socket&> stream(*socket, *tls);
        boost::system::error_code ec;
        stream.handshake(asio::ssl::stream_base::server, ec);
        if (!ec) serve(stream, *socket);  // a client that refuses the certificate ends here
      });
    }
  }

  // Serves the requests of one connection; `socket` is the connection under `stream`.
  template <class Stream>
  void serve(Stream& stream, tcp::socket& socket) {
    // Kept across requests, because a read may take in bytes of the next request along with the
    // current one.
    boost::beast::flat_buffer buffer;
    while (true) {
      http::request<http::string_body> request;
      boost::system::error_code ec;
      http::read(stream, buffer, request, ec);
      // Reached when the client closes, when a request cannot be parsed, or when the destructor
      // shuts the socket down.
      if (ec) return;
      TestHttpRequest recorded;
      recorded.method = std::string(request.method_string());
      recorded.target = std::string(request.target());
      for (const auto& field : request) {
        recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
      }
      recorded.body = request.body();
      {
        // Recorded before the handler runs, so a test can see a request whose answer is withheld
        // or still delayed.
        std::lock_guard lock(mutex);
        received.push_back(recorded);
      }
      // Called without the lock, so a handler may call requests(). Handlers of different
      // connections can run at the same time and must guard what they share.
      TestHttpResponse answer = handler(recorded);
      {
        std::unique_lock lock(mutex);
        if (answer.withhold) {
          stopped.wait(lock, [&] { return stopping; });
          return;
        }
        if (answer.delaySeconds > 0) {
          stopped.wait_for(lock, std::chrono::duration<double>(answer.delaySeconds), [&] { return stopping; });
          if (stopping) return;
        }
      }
      if (answer.cut) {
        closeConnection(socket);
        return;
      }
      // The response's span points into this string without owning it; `answer` keeps the bytes
      // alive until the write is done.
      const std::string& body = answer.preparedBody ? *answer.preparedBody : answer.body;
      http::response<http::span_body<const char>> response{static_cast<http::status>(answer.status), request.version()};
      for (const auto& [k, v] : answer.headers) response.insert(k, v);
      bool isHead = request.method() == http::verb::head;
      response.body() = {body.data(), body.size()};
      // Sets Content-Length from the body. Switching to chunked must come after it, as that drops
      // the length again.
      response.prepare_payload();
      if (answer.chunked) response.chunked(true);
      if (isHead) {
        // A HEAD answer announces the length of the body it does not send.
        http::response<http::empty_body> head{response.result(), response.version()};
        for (const auto& field : response) head.insert(field.name_string(), field.value());
        head.keep_alive(request.keep_alive());
        http::response_serializer<http::empty_body> serializer(head);
        http::write_header(stream, serializer, ec);
      } else if (answer.cutAfterBodyBytes) {
        // The copied headers still announce the full length. With a body of 1000 bytes and a cut
        // at 300, the client is told 1000, receives 300 and then sees the connection close.
        http::response<http::empty_body> head{response.result(), response.version()};
        for (const auto& field : response) head.insert(field.name_string(), field.value());
        http::response_serializer<http::empty_body> serializer(head);
        http::write_header(stream, serializer, ec);
        // A cut beyond the end of the body sends the whole body.
        std::size_t sent = std::min(*answer.cutAfterBodyBytes, body.size());
        if (!ec) asio::write(stream, asio::buffer(body.data(), sent), ec);
        if (answer.stallAtCut) {
          std::unique_lock lock(mutex);
          stopped.wait(lock, [&] { return stopping; });
        }
        // The stall's lock has gone out of scope by now; closeConnection takes the same mutex,
        // which is not recursive.
        closeConnection(socket);
        return;
      } else {
        response.keep_alive(request.keep_alive());
        http::write(stream, response, ec);
      }
      if (ec || !request.keep_alive()) return;
    }
  }

  // Under the lock, as the destructor shuts the same socket down under it.
  void closeConnection(tcp::socket& socket) {
    std::lock_guard lock(mutex);
    boost::system::error_code ec;
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
  }

  Handler handler;
  std::optional<asio::ssl::context> tls;
  // Declared before the acceptor, which is constructed from it, and so destroyed after it.
  asio::io_context context;
  tcp::acceptor acceptor;
  std::thread acceptThread;
  mutable std::mutex mutex;
  std::condition_variable stopped;
  bool stopping = false;
  std::vector<std::shared_ptr<tcp::socket>> sockets;
  std::vector<std::thread> connections;
  std::vector<TestHttpRequest> received;
};

TestHttpServer::TestHttpServer(Handler handler, const std::string& address, unsigned short port, Security security)
    : impl_(
          std::make_unique<Impl>(std::move(handler), tcp::endpoint(asio::ip::make_address(address), port), security)) {
  // With port 0 the system picks a free port, so the real number is read back from the bound
  // socket. The accept thread starts only after that.
  port_ = impl_->acceptor.local_endpoint().port();
  impl_->acceptThread = std::thread([this] { impl_->acceptLoop(); });
}

TestHttpServer::~TestHttpServer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    boost::system::error_code ec;
    // A socket that its connection thread has already closed just reports an error, which is
    // ignored.
    for (auto& s : impl_->sockets) s->shutdown(tcp::socket::shutdown_both, ec);
  }
  impl_->stopped.notify_all();
  {
    // Wakes the blocking accept(), which then sees that the server stops.
    boost::system::error_code ec;
    tcp::socket poke(impl_->context);
    poke.connect(impl_->acceptor.local_endpoint(), ec);
  }
  // Joined first: once the accept loop has ended, no thread is added to `connections` and the list
  // can be walked without the lock. The mutex must be free here, since the threads need it to
  // finish.
  impl_->acceptThread.join();
  for (auto& t : impl_->connections) t.join();
  boost::system::error_code ec;
  impl_->acceptor.close(ec);
}

std::string TestHttpServer::hostAndPort() const {
  return impl_->acceptor.local_endpoint().address().to_string() + ":" + std::to_string(port_);
}

std::string TestHttpServer::url(const std::string& path) const {
  return (impl_->tls ? "https://" : "http://") + hostAndPort() + path;
}

std::vector<TestHttpRequest> TestHttpServer::requests() const {
  // Answers a copy, so the caller can read it while connections go on recording.
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

TestHttpResponse jsonAnswer(int status, std::string body) {
  return {.status = status, .headers = {{"Content-Type", "application/json"}}, .body = std::move(body)};
}

// The quotes are part of the tag, so an If-Range header must carry them to match.
std::string contentTag(const std::string& content) {
  return "\"" + std::to_string(std::hash<std::string>{}(content)) + "\"";
}

TestHttpResponse contentAnswer(const TestHttpRequest& request, const std::string& content, bool honourRange) {
  std::string etag = contentTag(content);
  auto range = request.header("Range");
  auto ifRange = request.header("If-Range");
  unsigned long long first = 0;
  // For 10 bytes of content, "bytes=4-" gives 206 with "bytes 4-9/10" and the last 6 bytes.
  // "bytes=10-" starts past the end and falls through to the full 200 answer, as does an If-Range
  // with another tag.
  if (honourRange && range && (!ifRange || *ifRange == etag) &&
      std::sscanf(range->c_str(), "bytes=%llu-", &first) == 1 && first < content.size()) {
    return {206,
            {{"Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(content.size() - 1) + "/" +
                                   std::to_string(content.size())},
             {"ETag", etag}},
            content.substr(first)};
  }
  return {200, {{"Content-Type", "application/octet-stream"}, {"ETag", etag}}, content};
}

}  // namespace testsupport

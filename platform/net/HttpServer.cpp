#include "platform/net/HttpServer.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <limits>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/net/ServiceAdvertiser.h"

namespace platform {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kBodyPieceSize = 256 * 1024;
constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr int kThreads = 2;

std::string mimeTypeForFile(const std::filesystem::path& path) {
  static const std::pair<const char*, const char*> types[] = {
      {".html", "text/html; charset=utf-8"}, {".htm", "text/html; charset=utf-8"}, {".css", "text/css"},
      {".js", "application/javascript"},     {".png", "image/png"},                  {".gif", "image/gif"},
      {".jpg", "image/jpeg"},                {".jpeg", "image/jpeg"},                {".txt", "text/plain"},
      {".mp4", "video/mp4"},                 {".mp3", "audio/mpeg"},                 {".pdf", "application/pdf"}};
  std::string extension = path.extension().string();
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [ext, type] : types) {
    if (extension == ext) return type;
  }
  return "application/octet-stream";
}

// One client connection: reads a request's head, streams its body to the program's connection
// object, writes the response, and goes on while the client keeps the connection alive.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::unique_ptr<HttpConnection> connection)
      : stream_(std::move(socket)), connection_(std::move(connection)) {
    // Reads fill the buffer's free room: without room reserved they would take 512 bytes at a time.
    buffer_.reserve(kBodyPieceSize);
  }

  void run() {
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->readHead(); });
  }

 private:
  void readHead() {
    parser_.emplace();
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());  // bodies are streamed, never held
    parser_->header_limit(64 * 1024);
    stream_.expires_after(kIdleTimeout);
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->headRead(ec);
    });
  }

  void headRead(beast::error_code ec) {
    if (ec) return close();
    auto& message = parser_->get();
    HttpServerRequest request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    for (const auto& field : message) request.headers.emplace_back(field.name_string(), field.value());
    connection_->beginRequest(std::move(request));
    const auto& method = connection_->request().method;
    const auto& target = connection_->request().target;
    supported_ = connection_->supportsMethodAtPath(method, target);
    keepBody_ = supported_ && connection_->expectsRequestBodyFromMethodAtPath(method, target);
    if (keepBody_) connection_->prepareForBodyWithSize(parser_->content_length().value_or(0));
    // A client that waits for leave to send its body gets it at once.
    auto expect = message[http::field::expect];
    if (!parser_->is_done() && beast::iequals(expect, "100-continue")) {
      auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, message.version());
      http::async_write(stream_, *interim, [self = shared_from_this(), interim](beast::error_code ec, std::size_t) {
        if (ec) return self->close();
        self->readBody();
      });
      return;
    }
    readBody();
  }

  void readBody() {
    if (parser_->is_done()) return respond();
    auto& body = parser_->get().body();
    body.data = piece_.data();
    body.size = piece_.size();
    stream_.expires_after(kIdleTimeout);
    // Whatever arrived goes to the connection at once: a slow sender's pieces are not held back.
    http::async_read_some(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec == http::error::need_buffer) ec = {};
      if (ec) return self->close();
      std::size_t got = self->piece_.size() - self->parser_->get().body().size;
      if (got && self->keepBody_) {
        self->connection_->addReceivedBodyBytes(got);
        self->connection_->processBodyData(std::string_view(self->piece_.data(), got));
      }
      self->readBody();
    });
  }

  void respond() {
    const auto& request = connection_->request();
    keepAlive_ = parser_->get().keep_alive();
    std::optional<HttpServerResponse> answer;
    if (supported_) answer = connection_->httpResponseForMethodURI(request.method, request.target);
    int version = parser_->get().version();
    if (!answer) {
      sendData(supported_ ? 404 : 405, supported_ ? "Not Found" : "Method Not Allowed", "text/plain", version);
      return;
    }
    if (!answer->file.empty()) {
      auto response = std::make_shared<http::response<http::file_body>>(static_cast<http::status>(answer->status), version);
      beast::error_code ec;
      response->body().open(answer->file.c_str(), beast::file_mode::scan, ec);
      if (ec) {
        sendData(404, "Not Found", "text/plain", version);
        return;
      }
      response->set(http::field::content_type,
                    answer->contentType.empty() ? mimeTypeForFile(answer->file) : answer->contentType);
      send(response);
      return;
    }
    sendData(answer->status, std::move(answer->body), answer->contentType, version);
  }

  void sendData(int status, std::string body, const std::string& type, int version) {
    auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), version);
    response->set(http::field::content_type, type.empty() ? "application/octet-stream" : type);
    response->body() = std::move(body);
    send(response);
  }

  template <class Response>
  void send(const std::shared_ptr<Response>& response) {
    response->set(http::field::server, "Tandor");
    response->keep_alive(keepAlive_);
    if (connection_->request().method == "HEAD") {
      response->prepare_payload();
      auto head = std::make_shared<http::response<http::empty_body>>(response->base());
      writeThen(head);
      return;
    }
    response->prepare_payload();
    writeThen(response);
  }

  template <class Response>
  void writeThen(const std::shared_ptr<Response>& response) {
    stream_.expires_after(kIdleTimeout);
    http::async_write(stream_, *response, [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
      if (ec || !self->keepAlive_) return self->close();
      self->readHead();
    });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::buffer_body>> parser_;
  std::unique_ptr<HttpConnection> connection_;
  std::array<char, kBodyPieceSize> piece_;
  bool supported_ = false;
  bool keepBody_ = false;
  bool keepAlive_ = false;
};

}  // namespace

struct HttpServer::Impl {
  asio::io_context context{kThreads};
  tcp::acceptor acceptor{context};
  std::vector<std::thread> threads;
  std::unique_ptr<ServiceAdvertiser> advertiser;
  unsigned short port = 0;
  Config* config = nullptr;

  void accept() {
    acceptor.async_accept(asio::make_strand(context), [this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
      if (!ec) {
        auto connection = config->connectionFactory ? config->connectionFactory() : std::make_unique<HttpConnection>();
        connection->setDocumentRoot(config->documentRoot);
        std::make_shared<Session>(std::move(socket), std::move(connection))->run();
      }
      accept();
    });
  }
};

HttpServer::HttpServer(Config config) : config_(std::move(config)) {}

HttpServer::~HttpServer() { stop(); }

std::optional<std::string> HttpServer::start() {
  if (impl_) return std::nullopt;
  auto impl = std::make_unique<Impl>();
  impl->config = &config_;
  beast::error_code ec;
  auto address = asio::ip::make_address(config_.address, ec);
  if (ec) return "bad address " + config_.address;
  tcp::endpoint endpoint(address, config_.port);
  impl->acceptor.open(endpoint.protocol(), ec);
  if (!ec) impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl->acceptor.bind(endpoint, ec);
  if (!ec) impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return ec.message();
  impl->port = impl->acceptor.local_endpoint().port();
  impl->accept();
  for (int i = 0; i < kThreads; ++i) impl->threads.emplace_back([context = &impl->context] { context->run(); });
  if (!config_.serviceType.empty()) {
    impl->advertiser = std::make_unique<ServiceAdvertiser>(config_.serviceType, config_.serviceName, impl->port);
  }
  impl_ = std::move(impl);
  return std::nullopt;
}

void HttpServer::stop() {
  if (!impl_) return;
  impl_->advertiser.reset();
  asio::post(impl_->context, [impl = impl_.get()] {
    beast::error_code ignored;
    impl->acceptor.close(ignored);
  });
  impl_->context.stop();
  for (auto& thread : impl_->threads) thread.join();
  impl_.reset();
}

bool HttpServer::isRunning() const { return impl_ != nullptr; }

unsigned short HttpServer::listeningPort() const { return impl_ ? impl_->port : 0; }

}  // namespace platform

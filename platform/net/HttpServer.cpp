#include "platform/net/HttpServer.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/net/ByteRangeRequest.h"
#include "platform/net/ServiceAdvertiser.h"

namespace platform {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr std::size_t kBodyPieceSize = 256 * 1024;
constexpr std::uint64_t kFilePieceSize = 4 << 20;   // one sendfile call
constexpr std::uint64_t kFileTurnBytes = 16 << 20;  // sent before the other connections' turn
constexpr auto kIdleTimeout = std::chrono::seconds(60);
constexpr int kThreads = 2;
// Accepting again after a failure (out of descriptors, say): first after this, doubling to the most.
constexpr auto kFirstAcceptRetry = std::chrono::milliseconds(10);
constexpr auto kLongestAcceptRetry = std::chrono::milliseconds(1000);
// How often a server at its connection cap looks whether one has ended.
constexpr auto kFullServerRecheck = std::chrono::milliseconds(20);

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

// A transfer that must move at least `floorBytes` in every window: whether it keeps up, and the
// moment by which the current window has to reach its floor.
class RateFloor {
 public:
  using Clock = std::chrono::steady_clock;
  RateFloor(Clock::duration window, std::uint64_t floorBytes) : window_(window), floor_(floorBytes) {}

  void restart() {
    windowStart_ = Clock::now();
    moved_ = 0;
  }
  // Counts moved bytes; false once a window has ended below the floor.
  bool add(std::uint64_t bytes) {
    moved_ += bytes;
    auto now = Clock::now();
    if (now - windowStart_ < window_) return true;
    if (moved_ < floor_) return false;
    windowStart_ = now;
    moved_ = 0;
    return true;
  }
  // A window that has reached its floor may wait into the next one.
  Clock::time_point deadline() const { return windowStart_ + window_ * (moved_ >= floor_ ? 2 : 1); }

 private:
  Clock::duration window_;
  std::uint64_t floor_;
  Clock::time_point windowStart_ = Clock::now();
  std::uint64_t moved_ = 0;
};

// "Sun, 06 Nov 1994 08:49:37 GMT", whatever the process's locale.
std::string httpDate(std::time_t time) {
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

// Counts a connection among the server's open ones for as long as it lives.
class ConnectionSlot {
 public:
  explicit ConnectionSlot(std::shared_ptr<std::atomic<int>> count) : count_(std::move(count)) { ++*count_; }
  ~ConnectionSlot() { --*count_; }
  ConnectionSlot(const ConnectionSlot&) = delete;
  ConnectionSlot& operator=(const ConnectionSlot&) = delete;

 private:
  std::shared_ptr<std::atomic<int>> count_;
};

// One client connection: reads a request's head, streams its body to the program's connection
// object, writes the response, and goes on while the client keeps the connection alive.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::unique_ptr<HttpConnection> connection, const HttpServer::Config& config,
          std::shared_ptr<std::atomic<int>> count)
      : stream_(std::move(socket)), connection_(std::move(connection)), floor_(config.floorWindow, config.floorBytes),
        slot_(std::move(count)), sendTimer_(stream_.get_executor()) {
    // Reads fill the buffer's free room: without room reserved they would take 512 bytes at a time.
    buffer_.reserve(kBodyPieceSize);
  }
  ~Session() {
    if (file_ >= 0) ::close(file_);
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
    floor_.restart();
    // A client that waits for leave to send its body gets it at once.
    auto expect = message[http::field::expect];
    if (!parser_->is_done() && beast::iequals(expect, "100-continue")) {
      auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, message.version());
      http::async_write(stream_, *interim, [self = shared_from_this(), interim](beast::error_code ec, std::size_t) {
        if (ec) return self->close();
        self->floor_.restart();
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
    // The body has to keep the floor rate over every window, not merely send a byte now and then.
    stream_.expires_at(floor_.deadline());
    // Whatever arrived goes to the connection at once: a slow sender's pieces are not held back.
    http::async_read_some(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec == http::error::need_buffer) ec = {};
      if (ec) return self->close();
      std::size_t got = self->piece_.size() - self->parser_->get().body().size;
      if (got && self->keepBody_) {
        self->connection_->addReceivedBodyBytes(got);
        self->connection_->processBodyData(std::string_view(self->piece_.data(), got));
      }
      if (!self->floor_.add(got)) return self->close();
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
      sendData(supported_ ? 404 : 405, supported_ ? "Not Found" : "Method Not Allowed", "text/plain", version, {});
      return;
    }
    if (!answer->file.empty()) return sendFile(*answer, version);
    sendData(answer->status, std::move(answer->body), answer->contentType, version, answer->headers);
  }

  void sendData(int status, std::string body, const std::string& type, int version, const HttpHeaders& headers) {
    auto response = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), version);
    response->set(http::field::content_type, type.empty() ? "application/octet-stream" : type);
    for (const auto& [name, value] : headers) response->set(name, value);
    response->body() = std::move(body);
    send(response);
  }

  // The file's head, then its bytes (or the range asked for) straight from the disk to the socket.
  void sendFile(const HttpServerResponse& answer, int version) {
    int fd = ::open(answer.file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      if (fd >= 0) ::close(fd);
      sendData(404, "Not Found", "text/plain", version, {});
      return;
    }
    if (file_ >= 0) ::close(file_);
    file_ = fd;
    auto size = static_cast<std::uint64_t>(info.st_size);
    std::string lastModified = httpDate(info.st_mtim.tv_sec);
    char etag[64];
    std::snprintf(etag, sizeof etag, "\"%llx-%llx\"",
                  static_cast<unsigned long long>(info.st_mtim.tv_sec) * 1000000000ull +
                      static_cast<unsigned long long>(info.st_mtim.tv_nsec),
                  static_cast<unsigned long long>(size));
    ByteRangeAnswer range;
    const auto& request = connection_->request();
    auto ifRange = request.header("If-Range");
    if (answer.status == 200 && (!ifRange || *ifRange == etag || *ifRange == lastModified)) {
      range = singleByteRange(request.header("Range"), size);
    }
    auto head = std::make_shared<http::response<http::empty_body>>(static_cast<http::status>(answer.status), version);
    head->set(http::field::content_type, answer.contentType.empty() ? mimeTypeForFile(answer.file) : answer.contentType);
    for (const auto& [name, value] : answer.headers) head->set(name, value);
    head->set(http::field::accept_ranges, "bytes");
    head->set(http::field::etag, etag);
    head->set(http::field::last_modified, lastModified);
    offset_ = 0;
    remaining_ = size;
    if (range.kind == ByteRangeAnswer::Kind::Part) {
      head->result(http::status::partial_content);
      head->set(http::field::content_range, "bytes " + std::to_string(range.first) + "-" +
                                                std::to_string(range.first + range.length - 1) + "/" +
                                                std::to_string(size));
      offset_ = static_cast<off_t>(range.first);
      remaining_ = range.length;
    } else if (range.kind == ByteRangeAnswer::Kind::Unsatisfiable) {
      head->result(http::status::range_not_satisfiable);
      head->set(http::field::content_range, "bytes */" + std::to_string(size));
      remaining_ = 0;
    }
    if (request.method == "HEAD") {
      head->content_length(remaining_);
      remaining_ = 0;
    } else {
      head->content_length(remaining_);
    }
    head->set(http::field::server, "Tandor");
    head->keep_alive(keepAlive_);
    stream_.expires_after(kIdleTimeout);
    http::async_write(stream_, *head, [self = shared_from_this(), head](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      self->floor_.restart();
      self->pumpFile();
    });
  }

  // Sends what the socket takes without waiting, a bounded amount per turn so that the other
  // connections on the server's threads get theirs, then waits until it takes more.
  void pumpFile() {
    auto& socket = stream_.socket();
    beast::error_code ec;
    socket.native_non_blocking(true, ec);
    if (ec) return close();
    std::uint64_t sentThisTurn = 0;
    while (remaining_ > 0) {
      if (sentThisTurn >= kFileTurnBytes) {
        asio::post(stream_.get_executor(), [self = shared_from_this()] { self->pumpFile(); });
        return;
      }
      auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, kFilePieceSize));
      ssize_t sent = ::sendfile(socket.native_handle(), file_, &offset_, piece);
      if (sent > 0) {
        remaining_ -= static_cast<std::uint64_t>(sent);
        sentThisTurn += static_cast<std::uint64_t>(sent);
        if (!floor_.add(static_cast<std::uint64_t>(sent))) return close();
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return awaitWritable();
      return close();  // the file shrank under the response, or the client is gone
    }
    ::close(file_);
    file_ = -1;
    if (!keepAlive_) return close();
    readHead();
  }

  void awaitWritable() {
    if (!floor_.add(0)) return close();
    sendTimer_.expires_at(floor_.deadline());
    sendTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) self->close();  // the client takes the file too slowly
    });
    stream_.socket().async_wait(tcp::socket::wait_write, [self = shared_from_this()](beast::error_code ec) {
      self->sendTimer_.cancel();
      if (ec) return self->close();
      self->pumpFile();
    });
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

  // Ends the connection: what was sent still reaches the client, and a pending wait ends.
  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.socket().cancel(ignored);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::buffer_body>> parser_;
  std::unique_ptr<HttpConnection> connection_;
  std::array<char, kBodyPieceSize> piece_;
  RateFloor floor_;
  ConnectionSlot slot_;
  asio::steady_timer sendTimer_;
  int file_ = -1;
  off_t offset_ = 0;
  std::uint64_t remaining_ = 0;
  bool supported_ = false;
  bool keepBody_ = false;
  bool keepAlive_ = false;
};

}  // namespace

struct HttpServer::Impl {
  asio::io_context context{kThreads};
  tcp::acceptor acceptor{context};
  asio::steady_timer acceptTimer{context};
  std::chrono::milliseconds acceptRetry{0};
  std::shared_ptr<std::atomic<int>> open = std::make_shared<std::atomic<int>>(0);
  std::vector<std::thread> threads;
  std::unique_ptr<ServiceAdvertiser> advertiser;
  unsigned short port = 0;
  Config* config = nullptr;

  void accept() {
    // At the cap, clients wait in the listening queue until a connection ends.
    if (*open >= config->maxConnections) return acceptAfter(kFullServerRecheck);
    acceptor.async_accept(asio::make_strand(context), [this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
      if (ec) {
        // Out of descriptors or memory: the client stays queued; trying again at once would spin.
        acceptRetry = std::min(std::max(acceptRetry * 2, kFirstAcceptRetry), kLongestAcceptRetry);
        return acceptAfter(acceptRetry);
      }
      acceptRetry = std::chrono::milliseconds(0);
      auto connection = config->connectionFactory ? config->connectionFactory() : std::make_unique<HttpConnection>();
      connection->setDocumentRoot(config->documentRoot);
      std::make_shared<Session>(std::move(socket), std::move(connection), *config, open)->run();
      accept();
    });
  }

  void acceptAfter(std::chrono::milliseconds delay) {
    acceptTimer.expires_after(delay);
    acceptTimer.async_wait([this](beast::error_code ec) {
      if (!ec && acceptor.is_open()) accept();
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
    impl->acceptTimer.cancel();
  });
  impl_->context.stop();
  for (auto& thread : impl_->threads) thread.join();
  impl_.reset();
}

bool HttpServer::isRunning() const { return impl_ != nullptr; }

unsigned short HttpServer::listeningPort() const { return impl_ ? impl_->port : 0; }

}  // namespace platform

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
#include <deque>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/net/ByteRangeRequest.h"
#include "platform/net/FileResponseBody.h"
#include "platform/net/HttpConnectionTable.h"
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
// Each thread runs a loop of its own, and each connection lives on one of them: its steps never
// hop between threads (a hop costs a wake-up per step, which adds up over many small answers).
constexpr int kThreads = 2;
// Accepting again after a failure (out of descriptors, say): first after this, doubling to the most.
constexpr auto kFirstAcceptRetry = std::chrono::milliseconds(10);
constexpr auto kLongestAcceptRetry = std::chrono::milliseconds(1000);
// How often a server at its connection cap looks whether one has ended.
constexpr auto kFullServerRecheck = std::chrono::milliseconds(20);
// How long a connection whose body was refused reads what the client still sends before closing.
constexpr auto kRefusedBodyDrain = std::chrono::seconds(2);
// Sent to a client refused at its address's connection cap.
constexpr std::string_view kRefusal =
    "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

std::string mimeTypeForFile(const std::filesystem::path& path) {
  static const std::pair<const char*, const char*> types[] = {{".html", "text/html; charset=utf-8"},
                                                              {".htm", "text/html; charset=utf-8"},
                                                              {".css", "text/css"},
                                                              {".js", "application/javascript"},
                                                              {".png", "image/png"},
                                                              {".gif", "image/gif"},
                                                              {".jpg", "image/jpeg"},
                                                              {".jpeg", "image/jpeg"},
                                                              {".txt", "text/plain"},
                                                              {".mp4", "video/mp4"},
                                                              {".mp3", "audio/mpeg"},
                                                              {".pdf", "application/pdf"}};
  std::string extension = path.extension().string();
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [ext, type] : types) {
    if (extension == ext) return type;
  }
  return "application/octet-stream";
}

// "Sun, 06 Nov 1994 08:49:37 GMT", whatever the process's locale. Files served one after another
// mostly share their second: the last one's text is kept.
std::string httpDate(std::time_t time) {
  thread_local std::pair<std::time_t, std::string> last{-1, {}};
  if (last.first == time) return last.second;
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[40];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  last = {time, text};
  return text;
}

// A response head as it goes on the wire, as Beast writes it, without a stream's cost.
std::string wireText(const http::response_header<>& head) {
  std::string text = "HTTP/" + std::to_string(head.version() / 10) + '.' + std::to_string(head.version() % 10) + ' ' +
                     std::to_string(head.result_int()) + ' ';
  auto add = [&text](beast::string_view part) { text.append(part.data(), part.size()); };
  add(head.reason());
  text += "\r\n";
  for (const auto& field : head) {
    add(field.name_string());
    text += ": ";
    add(field.value());
    text += "\r\n";
  }
  return text += "\r\n";
}

std::string newBoundary() {
  thread_local std::mt19937_64 random{std::random_device{}()};
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(random()));
  return text;
}

// One client connection: waits for a request, reads its head, streams its body to the program's
// connection object, writes the response, and goes on while the client keeps the connection
// alive. Its phase in the server's table says whether it may give way to a new client.
class Session : public std::enable_shared_from_this<Session> {
 public:
  using Table = HttpConnectionTable;
  using Clock = std::chrono::steady_clock;
  Session(tcp::socket socket, std::unique_ptr<HttpConnection> connection, const HttpServer::Config& config,
          std::shared_ptr<Table> table)
      : socket_(std::move(socket)),
        connection_(std::move(connection)),
        config_(config),
        table_(std::move(table)),
        timer_(socket_.get_executor()) {
    // Reads fill the buffer's free room: without room reserved they would take 512 bytes at a time.
    buffer_.reserve(kBodyPieceSize);
    // Answers go out as soon as they are written, not after the client acknowledges the last one.
    beast::error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
  }
  ~Session() {
    if (file_ >= 0) ::close(file_);
    if (id_) table_->remove(*id_);
  }

  void setId(Table::Id id) {
    id_ = id;
    probation_ = table_->isOnProbation(id);
  }
  // Makes the connection give way to a new client, from any thread: one that waits for its next
  // request after an answer is closed, as a server may close any connection kept alive; any
  // other (a new client, a request on its way) is answered 503, never left without an answer.
  std::function<void()> closer() {
    return [weak = weak_from_this(), executor = socket_.get_executor()] {
      asio::post(executor, [weak] {
        if (auto self = weak.lock()) self->idleAfterAnswer_ ? self->close() : self->refuse();
      });
    };
  }

  // Answers a client refused at its address's cap, as far as its socket takes it at once, and ends.
  void refuse() {
    ::send(socket_.native_handle(), kRefusal.data(), kRefusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    close();
  }

  void run() {
    asio::dispatch(socket_.get_executor(), [self = shared_from_this()] { self->awaitRequest(); });
  }

 private:
  void setPhase(Table::Phase phase) {
    if (id_) table_->setPhase(*id_, phase);
  }

  // Limits the current wait to `limit`. A limit later than the timer's, as each keep-alive
  // request's wait for the next one sets, is only recorded: the timer sets itself again when it
  // goes off early, so a steady run of requests costs no timer system call each.
  void waitAtMostUntil(Clock::time_point limit) {
    limit_ = limit;
    if (!timerAt_ || *timerAt_ > limit) setTimer(limit);
  }
  void waitAtMost(std::chrono::milliseconds normal, std::chrono::milliseconds whenBusy) {
    // A connection on probation has its short time for the whole request, whatever it waits for.
    if (probation_ && !answering_) return waitAtMostUntil(probationEnd_);
    waitAtMostUntil(Clock::now() + (table_->busy() ? std::min(normal, whenBusy) : normal));
  }
  void setTimer(Clock::time_point at) {
    timerAt_ = at;
    timer_.expires_at(at);
    timer_.async_wait([weak = weak_from_this(), at](beast::error_code ec) {
      auto self = weak.lock();
      // A wait replaced by an earlier one may still complete: only the timer's latest counts.
      if (ec || !self || self->timerAt_ != at) return;
      self->timerAt_.reset();
      if (Clock::now() >= self->limit_) {
        // A client on probation that has not sent its whole request in time is told so.
        return self->probation_ && !self->answering_ ? self->refuse() : self->close();
      }
      self->setTimer(self->limit_);
    });
  }

  // Waits for the first bytes of the next request (unless the client has sent them already).
  void awaitRequest() {
    idleAfterAnswer_ = answering_;
    answering_ = false;
    probationEnd_ = Clock::now() + config_.busyHeaderTimeout;
    if (buffer_.size() > 0) return readHead();
    setPhase(Table::Phase::Idle);
    waitAtMost(config_.idleTimeout, config_.busyIdleTimeout);
    socket_.async_read_some(buffer_.prepare(kBodyPieceSize),
                            [self = shared_from_this()](beast::error_code ec, std::size_t got) {
                              if (ec || got == 0) return self->close();
                              self->buffer_.commit(got);
                              self->readHead();
                            });
  }

  // Parses the head from what has arrived; only a head that has not arrived whole is waited for.
  void readHead() {
    idleAfterAnswer_ = false;
    setPhase(Table::Phase::Head);
    parser_.emplace();
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());  // bodies are streamed, never held
    parser_->header_limit(64 * 1024);
    beast::error_code ec;
    buffer_.consume(parser_->put(buffer_.data(), ec));
    if (ec != http::error::need_more) return headRead(ec);
    waitAtMost(config_.headerTimeout, config_.busyHeaderTimeout);
    http::async_read_header(socket_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->headRead(ec); });
  }

  void restartFloor() {
    auto limits = config_.bodyFloor;
    if (table_->busy()) limits.grace = std::min(limits.grace, config_.busyBodyGrace);
    floor_.restart(limits);
  }

  void headRead(beast::error_code ec) {
    if (ec) return close();
    setPhase(Table::Phase::Busy);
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
    restartFloor();
    auto expect = message[http::field::expect];
    const bool awaitsContinue = !parser_->is_done() && beast::iequals(expect, "100-continue");
    if (keepBody_ && !parser_->is_done()) {
      if (auto refusal = connection_->bodyRefusal()) {
        if (awaitsContinue) refusal->status = static_cast<int>(http::status::expectation_failed);
        return refuseBody(std::move(*refusal));
      }
    }
    // A client that waits for leave to send its body gets it at once.
    if (awaitsContinue) {
      auto interim = std::make_shared<http::response<http::empty_body>>(http::status::continue_, message.version());
      http::async_write(socket_, *interim, [self = shared_from_this(), interim](beast::error_code ec, std::size_t) {
        if (ec) return self->close();
        self->restartFloor();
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
    // The body has to keep the floor rate, not merely send a byte now and then; on probation it
    // has to be in by the end of the probation.
    waitAtMostUntil(probation_ ? std::min(floor_.deadline(), probationEnd_) : floor_.deadline());
    // Whatever arrived goes to the connection at once: a slow sender's pieces are not held back.
    http::async_read_some(socket_, buffer_, *parser_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec == http::error::need_buffer) ec = {};
      if (ec) return self->close();
      std::size_t got = self->piece_.size() - self->parser_->get().body().size;
      if (got && self->keepBody_) {
        self->connection_->addReceivedBodyBytes(got);
        self->connection_->processBodyData(std::string_view(self->piece_.data(), got));
        if (auto refusal = self->connection_->bodyRefusal()) return self->refuseBody(std::move(*refusal));
      }
      self->floor_.add(got);
      if (!self->floor_.keepsUp()) return self->close();
      self->readBody();
    });
  }

  // Answers the request before the rest of its body, then closes: the client's unsent body is
  // never read. What it still sends meanwhile is read and dropped for a short while, so that the
  // close does not reset the connection before the client has read the answer.
  void refuseBody(HttpServerResponse refusal) {
    answering_ = true;
    keepAlive_ = false;
    bodyRefused_ = true;
    sendData(refusal.status, std::move(refusal.body), refusal.contentType, parser_->get().version(), refusal.headers);
  }
  void drainThenClose() {
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    waitAtMostUntil(Clock::now() + kRefusedBodyDrain);
    drain();
  }
  void drain() {
    socket_.async_read_some(asio::buffer(piece_), [self = shared_from_this()](beast::error_code ec, std::size_t got) {
      if (ec || got == 0) return self->close();
      self->drain();
    });
  }

  void respond() {
    answering_ = true;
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

  // The file's head, then its bytes (or the ranges asked for) straight from the disk to the
  // socket, the head held back to share its segment with the first bytes.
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
    ByteRangeAnswer ranges;
    const auto& request = connection_->request();
    auto ifRange = request.header("If-Range");
    if (!ifRange || *ifRange == etag || *ifRange == lastModified) ranges = byteRanges(request.header("Range"), size);
    std::string type = answer.contentType.empty() ? mimeTypeForFile(answer.file) : answer.contentType;
    auto body = fileResponseBody(answer.status, ranges, size, type, newBoundary());

    http::response<http::empty_body> head(static_cast<http::status>(body.status), version);
    head.set(http::field::content_type, body.contentType);
    for (const auto& [name, value] : answer.headers) head.set(name, value);
    head.set(http::field::accept_ranges, "bytes");
    head.set(http::field::etag, etag);
    head.set(http::field::last_modified, lastModified);
    if (!body.contentRange.empty()) head.set(http::field::content_range, body.contentRange);
    head.content_length(body.contentLength);
    head.set(http::field::server, "Tandor");
    head.keep_alive(keepAlive_);
    pieces_.clear();
    pieces_.push_back({wireText(head.base())});
    if (request.method != "HEAD") {
      for (auto& piece : body.pieces) {
        if (piece.size() > 0) pieces_.push_back(std::move(piece));
      }
    }
    pieceDone_ = 0;
    restartFloor();
    pumpFile();
  }

  // Moves the current piece on by what the socket takes now; -1 on failure, else the bytes sent.
  ssize_t sendSome(std::uint64_t most) {
    int socket = socket_.native_handle();
    const auto& piece = pieces_.front();
    auto want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size() - pieceDone_, most));
    // Text followed by more pieces waits for them to fill the segment; the last piece pushes.
    int more = pieces_.size() > 1 ? MSG_MORE : 0;
    if (!piece.text.empty()) return ::send(socket, piece.text.data() + pieceDone_, want, MSG_NOSIGNAL | more);
    auto offset = static_cast<off_t>(piece.offset + pieceDone_);
    return ::sendfile(socket, file_, &offset, want);
  }

  // Sends what the socket takes without waiting, a bounded amount per turn so that the other
  // connections on the server's threads get theirs, then waits until it takes more.
  void pumpFile() {
    if (!nonBlocking_) {  // set once: each setting is a system call
      beast::error_code ec;
      socket_.native_non_blocking(true, ec);
      if (ec) return close();
      nonBlocking_ = true;
    }
    std::uint64_t sentThisTurn = 0;
    while (!pieces_.empty()) {
      if (sentThisTurn >= kFileTurnBytes) {
        waitAtMostUntil(floor_.deadline());
        asio::post(socket_.get_executor(), [self = shared_from_this()] { self->pumpFile(); });
        return;
      }
      ssize_t sent = sendSome(kFilePieceSize);
      if (sent > 0) {
        auto moved = static_cast<std::uint64_t>(sent);
        sentThisTurn += moved;
        floor_.add(moved);
        pieceDone_ += moved;
        if (pieceDone_ == pieces_.front().size()) {
          pieces_.pop_front();
          pieceDone_ = 0;
        }
        continue;
      }
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return awaitWritable();
      return close();  // the file shrank under the response, or the client is gone
    }
    ::close(file_);
    file_ = -1;
    if (!keepAlive_) return close();
    awaitRequest();
  }

  void awaitWritable() {
    if (!floor_.keepsUp()) return close();
    waitAtMostUntil(floor_.deadline());  // a client that takes the file too slowly is cut off
    socket_.async_wait(tcp::socket::wait_write, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->close();
      self->pumpFile();
    });
  }

  template <class Response>
  void send(const std::shared_ptr<Response>& response) {
    response->set(http::field::server, "Tandor");
    response->keep_alive(keepAlive_);
    response->prepare_payload();
    if (connection_->request().method == "HEAD") {
      writeThen(std::make_shared<http::response<http::empty_body>>(response->base()));
      return;
    }
    writeThen(response);
  }

  template <class Response>
  void writeThen(const std::shared_ptr<Response>& response) {
    restartFloor();
    waitAtMostUntil(floor_.deadline());
    http::async_write(socket_, *response, [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
      if (!ec && self->bodyRefused_) return self->drainThenClose();
      if (ec || !self->keepAlive_) return self->close();
      self->awaitRequest();
    });
  }

  // Ends the connection: what was sent still reaches the client, and a pending wait ends.
  void close() {
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    socket_.cancel(ignored);
    timer_.cancel();
    timerAt_.reset();
  }

  tcp::socket socket_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::buffer_body>> parser_;
  std::unique_ptr<HttpConnection> connection_;
  const HttpServer::Config& config_;
  std::shared_ptr<Table> table_;
  std::optional<Table::Id> id_;
  // Taken over its address's cap: each request must be in whole by `probationEnd_` (the busy
  // server's wait for a head), or the client is refused; its answers go out as any other's.
  bool probation_ = false;
  bool answering_ = false;
  // Waiting for the next request after an answer, nothing of it read yet.
  bool idleAfterAnswer_ = false;
  Clock::time_point probationEnd_;
  std::array<char, kBodyPieceSize> piece_;
  TransferRateFloor floor_;
  asio::steady_timer timer_;
  std::optional<Clock::time_point> timerAt_;  // when the timer goes off, while it is set
  Clock::time_point limit_;                   // when the current wait ends
  int file_ = -1;
  std::deque<ResponsePiece> pieces_;
  std::uint64_t pieceDone_ = 0;
  bool supported_ = false;
  bool keepBody_ = false;
  bool keepAlive_ = false;
  bool bodyRefused_ = false;  // answered before its body: the connection ends after the answer
  bool nonBlocking_ = false;
};

}  // namespace

struct HttpServer::Impl {
  std::array<asio::io_context, kThreads> contexts;
  int nextContext = 0;
  tcp::acceptor acceptor{contexts[0]};
  asio::steady_timer acceptTimer{contexts[0]};
  std::chrono::milliseconds acceptRetry{0};
  std::shared_ptr<HttpConnectionTable> table;
  std::vector<std::thread> threads;
  std::unique_ptr<ServiceAdvertiser> advertiser;
  unsigned short port = 0;
  Config* config = nullptr;

  void accept() {
    // At the cap with every connection at work, clients wait in the listening queue.
    if (!table->canTakeAnother()) return acceptAfter(kFullServerRecheck);
    // Accepted on the acceptor's own loop: a pending accept then holds nothing of another loop,
    // whatever order the loops end in.
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
      if (ec) {
        // Out of descriptors or memory: the client stays queued; trying again at once would spin.
        acceptRetry = std::min(std::max(acceptRetry * 2, kFirstAcceptRetry), kLongestAcceptRetry);
        return acceptAfter(acceptRetry);
      }
      acceptRetry = std::chrono::milliseconds(0);
      take(std::move(socket));
      accept();
    });
  }

  // Hands the accepted connection to the next loop in turn, which runs all of its steps.
  void take(tcp::socket accepted) {
    beast::error_code ec;
    auto peer = accepted.remote_endpoint(ec);
    if (ec) return;  // already gone
    auto descriptor = accepted.release(ec);
    if (ec) return;
    tcp::socket socket(contexts[static_cast<std::size_t>(nextContext++ % kThreads)]);
    if (socket.assign(peer.protocol(), descriptor, ec); ec) {
      ::close(descriptor);
      return;
    }
    auto connection = config->connectionFactory ? config->connectionFactory() : std::make_unique<HttpConnection>();
    connection->setDocumentRoot(config->documentRoot);
    auto session = std::make_shared<Session>(std::move(socket), std::move(connection), *config, table);
    auto id = table->admit(peer.address().to_string(), session->closer());
    if (!id) return session->refuse();
    session->setId(*id);
    session->run();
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
  impl->table = std::make_shared<HttpConnectionTable>(config_.maxConnections, config_.maxConnectionsPerAddress);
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
  for (auto& loop : impl->contexts) {
    // Each loop's descriptors are made now, while the server starts: made on its first client,
    // they could fail for want of descriptors and end the process.
    asio::steady_timer makesTheLoopsDescriptors(loop);
    impl->threads.emplace_back([&loop] {
      auto work = asio::make_work_guard(loop);  // a loop without connections waits for some
      loop.run();
    });
  }
  if (!config_.serviceType.empty()) {
    impl->advertiser = std::make_unique<ServiceAdvertiser>(config_.serviceType, config_.serviceName, impl->port);
  }
  impl_ = std::move(impl);
  return std::nullopt;
}

void HttpServer::stop() {
  if (!impl_) return;
  impl_->advertiser.reset();
  for (auto& loop : impl_->contexts) loop.stop();
  for (auto& thread : impl_->threads) thread.join();
  // No loop runs any more: the listening socket closes here, and what is still pending on the
  // loops (the accept, the connections' reads, writes and timers) is dropped with them.
  beast::error_code ignored;
  impl_->acceptor.close(ignored);
  impl_->acceptTimer.cancel();
  impl_.reset();
}

bool HttpServer::isRunning() const { return impl_ != nullptr; }

unsigned short HttpServer::listeningPort() const { return impl_ ? impl_->port : 0; }

}  // namespace platform

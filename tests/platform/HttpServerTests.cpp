#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <boost/asio.hpp>
#include <mutex>
#include <thread>

#include "platform/foundation/Files.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpServer.h"
#include "tests/support/HostilePeers.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

using namespace platform;

namespace {

// Records the hooks' calls: which connection object, and the body pieces as they came.
struct Calls {
  std::mutex mutex;
  std::vector<std::string> log;
  std::string body;
  std::size_t pieces = 0;
  void add(std::string line) {
    std::lock_guard lock(mutex);
    log.push_back(std::move(line));
  }
};

class RecordingConnection : public HttpConnection {
 public:
  RecordingConnection(Calls& calls, int id) : calls_(calls), id_(id) {}
  bool supportsMethodAtPath(const std::string& method, const std::string& path) override {
    return method == "PUT" || HttpConnection::supportsMethodAtPath(method, path);
  }
  bool expectsRequestBodyFromMethodAtPath(const std::string& method, const std::string&) override {
    return method == "PUT";
  }
  void prepareForBodyWithSize(std::uint64_t size) override {
    calls_.add(std::to_string(id_) + " prepare " + std::to_string(size));
  }
  void processBodyData(std::string_view data) override {
    std::lock_guard lock(calls_.mutex);
    calls_.body.append(data);
    ++calls_.pieces;
  }
  std::optional<HttpServerResponse> httpResponseForMethodURI(const std::string& method,
                                                             const std::string& path) override {
    calls_.add(std::to_string(id_) + " " + method + " " + path + " " + std::to_string(requestContentLength()));
    if (method == "PUT") return HttpServerResponse::forData("stored", "text/plain");
    return HttpConnection::httpResponseForMethodURI(method, path);
  }

 private:
  Calls& calls_;
  int id_;
};

class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root / "sub");
    ASSERT_TRUE(writeFileAtomically(root / "sub" / "a b.txt", std::string_view("hello")));
    ASSERT_TRUE(writeFileAtomically(home.path() / "outside.txt", std::string_view("secret")));
    server = std::make_unique<HttpServer>(
        HttpServer::Config{.address = "127.0.0.1", .port = 0, .documentRoot = root, .connectionFactory = [this] {
                             return std::make_unique<RecordingConnection>(calls, ++connections);
                           }});
    ASSERT_EQ(server->start(), std::nullopt);
  }
  std::string url(const std::string& path) {
    return "http://127.0.0.1:" + std::to_string(server->listeningPort()) + path;
  }

  testsupport::TempHome home;
  std::filesystem::path root = home.path() / "root";
  Calls calls;
  std::atomic<int> connections{0};
  std::unique_ptr<HttpServer> server;
};

TEST(HttpServerPath, RequestTargetsStayUnderTheRoot) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/", "/r"},
      {"/a%20b/c.txt?x=1", "/r/a b/c.txt"},
      {"/../../etc/passwd", "/r/etc/passwd"},
      {"/a/./b/../c", "/r/a/c"},
      {"/%2e%2e/%2E%2E/x", "/r/x"},
      {"//a//b/", "/r/a/b"},
      {"/a%2fb", "/r/a/b"},
      {"/bad%zz", std::nullopt},
      {"/nul%00", std::nullopt},
  };
  for (const auto& [target, expected] : cases) {
    auto path = pathUnderRoot("/r", target);
    EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, expected) << target;
  }
}

TEST_F(HttpServerTest, ServesFilesUnderTheRootAndNothingElse) {
  struct Case {
    const char* path;
    long status;
    const char* body;
  };
  const Case cases[] = {
      {"/sub/a%20b.txt", 200, "hello"},
      {"/../outside.txt", 404, nullptr},
      {"/sub/../../outside.txt", 404, nullptr},
      {"/missing.txt", 404, nullptr},
      {"/sub", 404, nullptr},  // a folder is no file
  };
  for (const auto& c : cases) {
    auto result = HttpClient::performSynchronously({.url = url(c.path)});
    ASSERT_FALSE(result.error) << c.path;
    EXPECT_EQ(result.response.statusCode, c.status) << c.path;
    if (c.body)
      EXPECT_EQ(result.body, c.body);
    else
      EXPECT_EQ(result.body.find("secret"), std::string::npos);
  }
  auto refused = HttpClient::performSynchronously({.url = url("/sub/a%20b.txt"), .method = "DELETE"});
  EXPECT_EQ(refused.response.statusCode, 405);
  auto head = HttpClient::performSynchronously({.url = url("/sub/a%20b.txt"), .method = "HEAD"});
  ASSERT_FALSE(head.error);
  EXPECT_EQ(head.response.statusCode, 200);
  EXPECT_EQ(head.response.expectedContentLength(), 5);
  EXPECT_EQ(head.body, "");
}

TEST_F(HttpServerTest, ABodyReachesTheConnectionPieceByPieceBeforeItsResponse) {
  std::string body(3 << 20, 'x');
  for (std::size_t i = 0; i < body.size(); i += 4096) body[i] = static_cast<char>('a' + (i / 4096) % 26);
  auto result = HttpClient::performSynchronously({.url = url("/upload"), .method = "PUT", .body = body});
  ASSERT_FALSE(result.error) << result.error->message;
  EXPECT_EQ(result.body, "stored");
  std::lock_guard lock(calls.mutex);
  EXPECT_TRUE(calls.body == body);
  EXPECT_GT(calls.pieces, 1u);  // streamed, not gathered whole
  EXPECT_EQ(calls.log, (std::vector<std::string>{"1 prepare " + std::to_string(body.size()),
                                                 "1 PUT /upload " + std::to_string(body.size())}));
}

TEST_F(HttpServerTest, StopClosesTheListenerAndStartListensAgain) {
  auto port = server->listeningPort();
  server->stop();
  EXPECT_FALSE(server->isRunning());
  auto refused =
      HttpClient::performSynchronously({.url = "http://127.0.0.1:" + std::to_string(port) + "/sub/a%20b.txt"});
  EXPECT_TRUE(refused.error);
  ASSERT_EQ(server->start(), std::nullopt);
  auto served = HttpClient::performSynchronously({.url = url("/sub/a%20b.txt")});
  EXPECT_EQ(served.body, "hello");

  HttpServer taken(HttpServer::Config{.address = "127.0.0.1", .port = server->listeningPort(), .documentRoot = root});
  EXPECT_NE(taken.start(), std::nullopt);  // the port is in use: a clear error, not a crash
}

// How long a test's client waits for what must come.
constexpr double kWait = std::chrono::duration<double>(testsupport::kPatience).count();

// A connection to the server that the test drives byte by byte.
class RawClient {
 public:
  // Connects from `from`, any address of the loopback network, so that a test can play many peers.
  explicit RawClient(unsigned short port, const char* from = "127.0.0.1") : socket_(io_) {
    socket_.open(boost::asio::ip::tcp::v4());
    socket_.bind({boost::asio::ip::make_address(from), 0});
    socket_.connect({boost::asio::ip::make_address("127.0.0.1"), port});
    socket_.set_option(boost::asio::ip::tcp::no_delay(true));
  }
  bool send(std::string_view bytes) {
    boost::system::error_code ec;
    boost::asio::write(socket_, boost::asio::buffer(bytes.data(), bytes.size()), ec);
    return !ec;
  }
  // Whether the server has closed its side: a read ends without bytes or with an error. Waits
  // at most `seconds`.
  bool closedBy(double seconds) {
    socket_.non_blocking(true);
    return testsupport::waitUntil(
        [&] {
          char byte;
          boost::system::error_code ec;
          socket_.read_some(boost::asio::buffer(&byte, 1), ec);
          return ec && ec != boost::asio::error::would_block;
        },
        std::chrono::duration<double>(seconds), std::chrono::milliseconds(10));
  }
  // What the server sends until it has sent `bytes` in all or closes; waits at most `seconds`.
  std::string receive(std::size_t bytes, double seconds) {
    socket_.non_blocking(true);
    std::string got;
    char piece[4096];
    // Takes what has arrived; true once all of it is in, or the server closed.
    auto readWhatArrived = [&] {
      while (got.size() < bytes) {
        boost::system::error_code ec;
        auto n = socket_.read_some(boost::asio::buffer(piece, std::min(sizeof piece, bytes - got.size())), ec);
        if (ec == boost::asio::error::would_block) return false;
        if (ec) return true;
        got.append(piece, n);
      }
      return true;
    };
    testsupport::waitUntil(readWhatArrived, std::chrono::duration<double>(seconds), std::chrono::milliseconds(2));
    return got;
  }
  // One whole answer: its head, then as many bytes as its Content-Length says.
  std::string receiveAnswer(double seconds) {
    std::string answer = receive(1, seconds);
    while (answer.find("\r\n\r\n") == std::string::npos && answer.size() < (1 << 16)) {
      auto more = receive(1, seconds);
      if (more.empty()) return answer;
      answer += more;
    }
    auto field = answer.find("Content-Length: ");
    if (field == std::string::npos) return answer;
    auto total = answer.find("\r\n\r\n") + 4 + std::stoul(answer.substr(field + 16));
    return answer + receive(total - answer.size(), seconds);
  }
  void close() { socket_.close(); }

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
};

TEST_F(HttpServerTest, FilesAnswerASingleByteRangeWith206) {
  ASSERT_TRUE(writeFileAtomically(root / "digits.txt", std::string_view("0123456789")));
  auto whole = HttpClient::performSynchronously({.url = url("/digits.txt")});
  ASSERT_FALSE(whole.error);
  EXPECT_EQ(whole.response.header("Accept-Ranges"), "bytes");
  auto etag = whole.response.header("ETag").value_or("none");
  auto lastModified = whole.response.header("Last-Modified").value_or("none");
  struct Case {
    const char* range;
    std::string ifRange;
    long status;
    const char* body;
    std::optional<std::string> contentRange;
  };
  const Case cases[] = {
      {"bytes=2-5", "", 206, "2345", "bytes 2-5/10"},
      {"bytes=7-", "", 206, "789", "bytes 7-9/10"},
      {"bytes=-3", "", 206, "789", "bytes 7-9/10"},
      {"bytes=8-100", "", 206, "89", "bytes 8-9/10"},
      {"bytes=10-", "", 416, "", "bytes */10"},
      {"bytes=1-2,40-50", "", 206, "12", "bytes 1-2/10"},      // one of several ranges within the file
      {"bytes=0-5,3-9", "", 200, "0123456789", std::nullopt},  // overlaps worth more than the file: ignored
      {"bytes=20-,30-", "", 416, "", "bytes */10"},
      {"bytes=5-2", "", 200, "0123456789", std::nullopt},  // malformed: ignored
      {"bytes=2-5", etag, 206, "2345", "bytes 2-5/10"},
      {"bytes=2-5", lastModified, 206, "2345", "bytes 2-5/10"},
      {"bytes=2-5", "\"changed\"", 200, "0123456789", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.range) + " " + c.ifRange);
    HttpRequest request{.url = url("/digits.txt")};
    request.headers.emplace_back("Range", c.range);
    if (!c.ifRange.empty()) request.headers.emplace_back("If-Range", c.ifRange);
    auto result = HttpClient::performSynchronously(request);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.response.statusCode, c.status);
    EXPECT_EQ(result.body, c.body);
    EXPECT_EQ(result.response.header("Content-Range"), c.contentRange);
  }
}

TEST_F(HttpServerTest, SeveralRangesAreAnsweredAsMultipartByteranges) {
  ASSERT_TRUE(writeFileAtomically(root / "digits.txt", std::string_view("0123456789")));
  HttpRequest request{.url = url("/digits.txt")};
  request.headers.emplace_back("Range", "bytes=0-1, 7-, -1");
  auto result = HttpClient::performSynchronously(request);
  ASSERT_FALSE(result.error);
  EXPECT_EQ(result.response.statusCode, 206);
  EXPECT_EQ(result.response.header("Content-Range"), std::nullopt);
  auto type = result.response.header("Content-Type").value_or("");
  const std::string prefix = "multipart/byteranges; boundary=";
  ASSERT_TRUE(type.starts_with(prefix)) << type;
  auto boundary = type.substr(prefix.size());
  auto part = [&](const char* range, const char* bytes) {
    return "\r\n--" + boundary + "\r\nContent-Type: text/plain\r\nContent-Range: bytes " + range + "/10\r\n\r\n" +
           bytes;
  };
  EXPECT_EQ(result.body, part("0-1", "01") + part("7-9", "789") + part("9-9", "9") + "\r\n--" + boundary + "--\r\n");
  EXPECT_EQ(result.response.expectedContentLength(), static_cast<long long>(result.body.size()));
}

// Answers follow one another on a kept connection, also when the requests come in one write.
TEST_F(HttpServerTest, KeptConnectionsAnswerRequestsInTurn) {
  ASSERT_TRUE(writeFileAtomically(root / "digits.txt", std::string_view("0123456789")));
  RawClient client(server->listeningPort());
  const std::string get = "GET /digits.txt HTTP/1.1\r\nHost: a\r\n\r\n";
  auto oneAnswer = [&](const std::string& answer) {
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\n0123456789")) << answer;
  };
  ASSERT_TRUE(client.send(get));
  auto first = client.receiveAnswer(kWait);
  oneAnswer(first);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(client.send(get));
    oneAnswer(client.receive(first.size(), kWait));
  }
  ASSERT_TRUE(client.send(get + get + get));
  auto three = client.receive(3 * first.size(), kWait);
  ASSERT_EQ(three.size(), 3 * first.size());
  for (int i = 0; i < 3; ++i) oneAnswer(three.substr(i * first.size(), first.size()));
}

TEST_F(HttpServerTest, LargeFilesArriveWholeAndInOrder) {
  std::string large(40 << 20, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 7 + i / 4093) & 0xff);
  ASSERT_TRUE(writeFileAtomically(root / "large.bin", large));
  auto result = HttpClient::performSynchronously({.url = url("/large.bin")});
  ASSERT_FALSE(result.error) << result.error->message;
  EXPECT_TRUE(result.body == large);
}

constexpr std::string_view kGetA = "GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";

// However the connections are held, a normal client is served at once: idle and slow heads give
// way to it at the total cap, and one address cannot take more than its share.
TEST(HttpServerLimits, HostilePeersDoNotShutANormalClientOut) {
  struct Case {
    testsupport::Attack attack;
    int addresses;
    int perAddress;
  };
  const Case cases[] = {
      {testsupport::Attack::IdleFlood, 4, 4},    // the total cap is full of connections that send nothing
      {testsupport::Attack::SlowHeaders, 4, 4},  // ... of heads that never end
      {testsupport::Attack::SlowBodies, 1, 12},  // one address trickles bodies on as many connections as it can
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attack));
    testsupport::TempHome home;
    ASSERT_TRUE(writeFileAtomically(home.path() / "a.txt", std::string_view("served")));
    HttpServer server({.address = "127.0.0.1",
                       .port = 0,
                       .documentRoot = home.path(),
                       .maxConnections = 8,
                       .maxConnectionsPerAddress = 4});
    ASSERT_EQ(server.start(), std::nullopt);
    testsupport::HostilePeers attackers(server.listeningPort(), c.attack, c.addresses, c.perAddress);
    RawClient normal(server.listeningPort());
    ASSERT_TRUE(normal.send(kGetA));
    // Well within the server's idle and head time-outs, which would free it otherwise.
    auto answer = normal.receive(1 << 16, 20);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer;
    EXPECT_TRUE(answer.ends_with("\r\n\r\nserved")) << answer;
  }
}

// An address whose every connection trickles a body: a new connection of it that sends a whole
// request at once is answered, while one that does not within the short probation is refused.
TEST(HttpServerLimits, OverAnAddressCapOnlyAWholeRequestSentInTimeIsServed) {
  testsupport::TempHome home;
  ASSERT_TRUE(writeFileAtomically(home.path() / "a.txt", std::string_view("served")));
  HttpServer server({.address = "127.0.0.1",
                     .port = 0,
                     .documentRoot = home.path(),
                     .maxConnectionsPerAddress = 2,
                     .busyHeaderTimeout = std::chrono::milliseconds(2000)});
  ASSERT_EQ(server.start(), std::nullopt);
  std::vector<std::unique_ptr<RawClient>> working;
  for (int i = 0; i < 2; ++i) {
    working.push_back(std::make_unique<RawClient>(server.listeningPort(), "127.0.0.20"));
    working.back()->send("PUT /x HTTP/1.1\r\nHost: a\r\nContent-Length: 1000000\r\nExpect: 100-continue\r\n\r\n");
    // Leave to send the body: the server has read the head and counts the connection as at work.
    ASSERT_TRUE(working.back()->receive(25, kWait).starts_with("HTTP/1.1 100"));
  }
  RawClient quick(server.listeningPort(), "127.0.0.20");
  ASSERT_TRUE(quick.send(kGetA));
  EXPECT_TRUE(quick.receiveAnswer(kWait).ends_with("\r\n\r\nserved"));
  RawClient silent(server.listeningPort(), "127.0.0.20");
  EXPECT_TRUE(silent.receive(1 << 10, kWait).starts_with("HTTP/1.1 503"));
  RawClient slowBody(server.listeningPort(), "127.0.0.20");
  ASSERT_TRUE(slowBody.send("PUT /x HTTP/1.1\r\nHost: a\r\nContent-Length: 1000\r\n\r\nx"));
  EXPECT_TRUE(slowBody.receive(1 << 10, kWait).starts_with("HTTP/1.1 503"));
  RawClient elsewhere(server.listeningPort(), "127.0.0.21");
  ASSERT_TRUE(elsewhere.send(kGetA));
  EXPECT_TRUE(elsewhere.receive(1 << 10, kWait).starts_with("HTTP/1.1 200"));
}

// At the connection cap a new client takes the place of one that waits: one that has sent no
// request yet (its request may be on its way) is answered 503, never closed without an answer;
// one kept alive after its answer is closed, as a server may close such a connection.
TEST(HttpServerLimits, AConnectionThatGivesWayIsAnsweredUnlessItWasServed) {
  testsupport::TempHome home;
  ASSERT_TRUE(writeFileAtomically(home.path() / "a.txt", std::string_view("served")));
  const HttpServer::Config config{.address = "127.0.0.1", .port = 0, .documentRoot = home.path(), .maxConnections = 2};
  {
    HttpServer server(config);
    ASSERT_EQ(server.start(), std::nullopt);
    RawClient fresh(server.listeningPort()), other(server.listeningPort()), newcomer(server.listeningPort());
    ASSERT_TRUE(newcomer.send(kGetA));
    EXPECT_TRUE(newcomer.receiveAnswer(kWait).ends_with("\r\n\r\nserved"));
    EXPECT_TRUE(fresh.receive(1 << 10, kWait).starts_with("HTTP/1.1 503"));
  }
  HttpServer server(config);
  ASSERT_EQ(server.start(), std::nullopt);
  RawClient kept(server.listeningPort());
  ASSERT_TRUE(kept.send(kGetA));
  ASSERT_TRUE(kept.receiveAnswer(kWait).ends_with("\r\n\r\nserved"));
  RawClient waiting(server.listeningPort()), newcomer(server.listeningPort());
  ASSERT_TRUE(newcomer.send(kGetA));
  EXPECT_TRUE(newcomer.receiveAnswer(kWait).ends_with("\r\n\r\nserved"));
  EXPECT_EQ(kept.receive(1 << 10, kWait), "");
}

// The wait for a kept connection's next request counts from its last answer: a client that asks
// again and again, for longer than the idle time in all, is not cut off; one that stops is let go.
TEST(HttpServerLimits, AKeptConnectionIsClosedAnIdleTimeAfterItsLastAnswer) {
  testsupport::TempHome home;
  ASSERT_TRUE(writeFileAtomically(home.path() / "a.txt", std::string_view("served")));
  constexpr auto kIdle = std::chrono::milliseconds(1000);
  HttpServer server({.address = "127.0.0.1", .port = 0, .documentRoot = home.path(), .idleTimeout = kIdle});
  ASSERT_EQ(server.start(), std::nullopt);
  RawClient client(server.listeningPort());
  const std::string get = "GET /a.txt HTTP/1.1\r\nHost: a\r\n\r\n";
  auto asking = std::chrono::steady_clock::now() + 3 * kIdle;
  while (std::chrono::steady_clock::now() < asking) {
    ASSERT_TRUE(client.send(get));
    ASSERT_TRUE(client.receiveAnswer(kWait).ends_with("\r\n\r\nserved"));
    std::this_thread::sleep_for(kIdle / 5);  // the client's pace
  }
  EXPECT_FALSE(client.closedBy(0.5));  // the server cannot have let go before the idle time
  EXPECT_TRUE(client.closedBy(kWait));
}

TEST(HttpServerLimits, ABodyBelowTheFloorRateIsCutOffHoweverItsReadsAreSpread) {
  testsupport::TempHome home;
  HttpServer server({.address = "127.0.0.1",
                     .port = 0,
                     .documentRoot = home.path(),
                     .bodyFloor = {.grace = std::chrono::milliseconds(300), .slowestBytesPerSecond = 1000}});
  ASSERT_EQ(server.start(), std::nullopt);
  RawClient trickle(server.listeningPort());
  ASSERT_TRUE(trickle.send("PUT /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n"));
  // One byte every 50 ms: each read is prompt, the rate is far below the floor.
  auto deadline = std::chrono::steady_clock::now() + testsupport::kPatience;
  bool closed = false;
  while (!closed && std::chrono::steady_clock::now() < deadline) {
    trickle.send("x");
    closed = trickle.closedBy(0.05);
  }
  EXPECT_TRUE(closed);

  // A body at a normal pace is unaffected.
  std::string body(4 << 20, 'y');
  auto result = HttpClient::performSynchronously(
      {.url = "http://127.0.0.1:" + std::to_string(server.listeningPort()) + "/x", .method = "PUT", .body = body});
  ASSERT_FALSE(result.error) << result.error->message;
  EXPECT_EQ(result.response.statusCode, 405);  // read whole, then refused: the default connection takes no PUT
}

// Runs a server with no descriptor left for the client that then comes, and exits with 0 when
// the server used less than 0.3 s of CPU time in the following second.
[[noreturn]] void serveWithoutDescriptors() {
  testsupport::TempHome home;
  HttpServer server({.address = "127.0.0.1", .port = 0, .documentRoot = home.path()});
  if (server.start()) std::_Exit(2);
  // No descriptor is left for the server; then a client comes and waits to be accepted.
  int client = ::socket(AF_INET, SOCK_STREAM, 0);
  int lowestFree = ::dup(0);
  ::close(lowestFree);
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(lowestFree);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(server.listeningPort());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::_Exit(3);
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ::getrusage(RUSAGE_SELF, &after);
  double cpu =
      (after.ru_utime.tv_sec - before.ru_utime.tv_sec) + (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
      ((after.ru_utime.tv_usec - before.ru_utime.tv_usec) + (after.ru_stime.tv_usec - before.ru_stime.tv_usec)) / 1e6;
  std::_Exit(cpu < 0.3 ? 0 : 1);
}

TEST(HttpServerLimits, RunningOutOfDescriptorsDoesNotSpinTheAcceptLoop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(serveWithoutDescriptors(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

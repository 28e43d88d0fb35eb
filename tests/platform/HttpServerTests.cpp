#include <gtest/gtest.h>

#include <mutex>

#include "platform/foundation/Files.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpServer.h"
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
  std::optional<HttpServerResponse> httpResponseForMethodURI(const std::string& method, const std::string& path) override {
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
    server = std::make_unique<HttpServer>(HttpServer::Config{
        .address = "127.0.0.1", .port = 0, .documentRoot = root, .connectionFactory = [this] {
          return std::make_unique<RecordingConnection>(calls, ++connections);
        }});
    ASSERT_EQ(server->start(), std::nullopt);
  }
  std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(server->listeningPort()) + path; }

  testsupport::TempHome home;
  std::filesystem::path root = home.path() / "root";
  Calls calls;
  std::atomic<int> connections{0};
  std::unique_ptr<HttpServer> server;
};

}  // namespace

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
    if (c.body) EXPECT_EQ(result.body, c.body);
    else EXPECT_EQ(result.body.find("secret"), std::string::npos);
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
  auto refused = HttpClient::performSynchronously({.url = "http://127.0.0.1:" + std::to_string(port) + "/sub/a%20b.txt"});
  EXPECT_TRUE(refused.error);
  ASSERT_EQ(server->start(), std::nullopt);
  auto served = HttpClient::performSynchronously({.url = url("/sub/a%20b.txt")});
  EXPECT_EQ(served.body, "hello");

  HttpServer taken(HttpServer::Config{.address = "127.0.0.1", .port = server->listeningPort(), .documentRoot = root});
  EXPECT_NE(taken.start(), std::nullopt);  // the port is in use: a clear error, not a crash
}

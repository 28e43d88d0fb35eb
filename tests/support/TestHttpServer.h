#pragma once
// A small HTTP/1.1 server on a loopback address for tests (127.0.0.1 and a free port unless told
// otherwise), plain or over TLS with a self-signed certificate: answers each request from a
// handler on its own threads and records what it received. Answers can be delayed, withheld (the connection stays
// silent until the server stops), cut (closed without an answer) or cut inside their body.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpTypes.h"

namespace testsupport {

struct TestHttpRequest {
  std::string method;
  std::string target;  // path and query, as sent
  platform::HttpHeaders headers;
  std::string body;
  std::optional<std::string> header(std::string_view name) const { return platform::findHeader(headers, name); }
};

struct TestHttpResponse {
  int status = 200;
  platform::HttpHeaders headers;
  std::string body;
  double delaySeconds = 0;  // real time before the answer
  bool withhold = false;    // never answer
  bool cut = false;         // close the connection without an answer
  // Announce the whole body, send only this many of its bytes, then close the connection.
  std::optional<std::size_t> cutAfterBodyBytes;
  // With cutAfterBodyBytes: the connection then stays open and silent until the server stops.
  bool stallAtCut = false;
  // Send the body in chunks, without a Content-Length.
  bool chunked = false;
  // Sent instead of `body` when set: bytes made once and sent to every request as they are, with
  // no copy, so that a large answer goes out as promptly as a small one.
  std::shared_ptr<const std::string> preparedBody;
};

// A reply of `status` whose body is the JSON text `body`.
TestHttpResponse jsonAnswer(int status, std::string body);

// The answer of a server that holds `content`, tagged with an ETag of the content: with
// `honourRange` a "Range: bytes=N-" request gets 206 with the bytes from N on (and Content-Range)
// unless its If-Range names another ETag, else 200 with everything.
// The ETag that contentAnswer gives `content`.
std::string contentTag(const std::string& content);
TestHttpResponse contentAnswer(const TestHttpRequest& request, const std::string& content, bool honourRange = true);

class TestHttpServer {
 public:
  using Handler = std::function<TestHttpResponse(const TestHttpRequest&)>;
  enum class Security { Plain, SelfSignedTls };

  explicit TestHttpServer(Handler handler, const std::string& address = "127.0.0.1", unsigned short port = 0,
                          Security security = Security::Plain);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  unsigned short port() const { return port_; }
  // "<address>:<port>".
  std::string hostAndPort() const;
  // "http://<address>:<port>" (https with TLS) followed by `path`.
  std::string url(const std::string& path = "/") const;
  std::vector<TestHttpRequest> requests() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  unsigned short port_ = 0;
};

}  // namespace testsupport

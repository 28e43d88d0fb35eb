#pragma once
// A small HTTP/1.1 server on Boost.Beast: it listens on an address and port, runs each client
// connection on a strand of its own (its requests one after another, keep-alive honoured), hands
// every request to a fresh HttpConnection of the program's class, streams request bodies to it
// piece by piece and sends the file or data response it answers. Files go out by sendfile, with
// ETag and Last-Modified, and a single byte range asked for is answered 206 (If-Range honoured).
// It holds against a hostile client: a capped number of connections (further clients wait in the
// listening queue), bodies in either direction that fall below a floor rate are cut off, and
// failures to accept (out of descriptors) back off instead of spinning. It can advertise itself
// as a network service (see ServiceAdvertiser). Start and stop from one thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpConnection.h"

namespace platform {

class HttpServer {
 public:
  struct Config {
    std::string address = "0.0.0.0";
    unsigned short port = 8080;  // 0: any free port
    std::filesystem::path documentRoot;
    // Advertised as this service type ("_http._tcp.") under `serviceName` when set.
    std::string serviceType;
    std::string serviceName;
    std::function<std::unique_ptr<HttpConnection>()> connectionFactory;
    // Client connections served at once.
    int maxConnections = 32;
    // A request or response body that moves fewer than `floorBytes` in a window of
    // `floorWindow` is cut off, however its bytes are spread over reads.
    std::chrono::milliseconds floorWindow{20000};
    std::uint64_t floorBytes = 16 * 1024;
  };

  explicit HttpServer(Config config);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // nullopt on success (or when already running), else why it could not listen.
  std::optional<std::string> start();
  // Closes the listening socket and every connection; waits for the server's threads.
  void stop();
  bool isRunning() const;
  // The port listened on (the one chosen when the configuration said 0); 0 when stopped.
  unsigned short listeningPort() const;
  const Config& config() const { return config_; }

 private:
  struct Impl;
  Config config_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

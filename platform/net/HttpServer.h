#pragma once
// A small HTTP/1.1 server on Boost.Beast: it listens on an address and port, runs each client
// connection on one of its threads (its requests one after another, keep-alive honoured), hands
// every request to a fresh HttpConnection of the program's class, streams request bodies to it
// piece by piece and sends the file or data response it answers. Files go out by sendfile, with
// ETag and Last-Modified; byte ranges asked for are answered 206, several of them as
// "multipart/byteranges" (If-Range honoured). A response's head and body leave in as few
// segments as they fill, without waiting on the client's acknowledgements.
// A body the program's connection refuses (see HttpConnection::bodyRefusal) is answered at once,
// before the rest of it is read, and the connection closed.
// It holds against hostile clients: connections capped in all and per address (idle ones give
// way to new clients, answered 503 unless served already), short waits for requests once busy,
// bodies in either direction that fall below a floor rate are cut off, and failures to accept
// (out of descriptors) back off instead of spinning. It can advertise itself
// as a network service (see ServiceAdvertiser). Start and stop from one thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpConnection.h"
#include "platform/net/TransferRateFloor.h"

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
    // Client connections served at once, and from one address. A new client at a cap takes the
    // place of a connection that only waits for a request (see HttpConnectionTable).
    int maxConnections = 1024;
    int maxConnectionsPerAddress = 32;
    // How long a connection may wait for a request's first byte, and then for its whole head;
    // the shorter times apply once the server is busy (half its connections taken).
    std::chrono::milliseconds idleTimeout{60000};
    std::chrono::milliseconds busyIdleTimeout{5000};
    std::chrono::milliseconds headerTimeout{20000};
    std::chrono::milliseconds busyHeaderTimeout{3000};
    // The slowest pace of request and response bodies; once busy, their grace is cut short.
    RateFloorLimits bodyFloor;
    std::chrono::milliseconds busyBodyGrace{2000};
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

#pragma once
// One client connection of the HttpServer, for its successive requests. The server calls these
// hooks on the connection's own strand, one request at a time, in this order: method support,
// body expectation, prepareForBodyWithSize, processBodyData for each piece of the body as it
// arrives, then httpResponseForMethodURI. A server program subclasses it and overrides the hooks.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/HttpTypes.h"

namespace platform {

struct HttpServerRequest {
  std::string method;
  std::string target;  // path and query, as sent
  HttpHeaders headers;
  std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
};

// A file (sent from the disk as it is read; a single byte range of it when the request asks for
// one) or bytes in memory.
struct HttpServerResponse {
  int status = 200;
  std::string contentType;
  std::string body;
  std::filesystem::path file;  // when set, the body is this file
  HttpHeaders headers;         // sent besides the server's own

  static HttpServerResponse forFile(std::filesystem::path path);
  static HttpServerResponse forData(std::string bytes, std::string contentType);
  // 301 to `location` (already escaped), with a page linking there.
  static HttpServerResponse redirect(const std::string& location);
};

// The path under `root` that a request target names: the query dropped, percent escapes decoded
// (to any bytes, as names on the disk may be any bytes), "." and empty parts skipped, ".." going
// up one part but never above the root (at the root it stays there). Links are not resolved
// here. nullopt for an invalid escape or a NUL. `parts` receives the parts.
std::optional<std::filesystem::path> pathUnderRoot(const std::filesystem::path& root, std::string_view target,
                                                   std::vector<std::string>* parts = nullptr);

class HttpConnection {
 public:
  virtual ~HttpConnection() = default;

  // GET and HEAD.
  virtual bool supportsMethodAtPath(const std::string& method, const std::string& path);
  // No method sends a body unless a subclass says so; bodies not expected are read and dropped.
  virtual bool expectsRequestBodyFromMethodAtPath(const std::string& method, const std::string& path);
  virtual void prepareForBodyWithSize(std::uint64_t) {}
  virtual void processBodyData(std::string_view) {}
  // Asked after prepareForBodyWithSize and after each piece of the body: an answer that ends the
  // request at once, the rest of its body unread (a disk without room for it, say). The server
  // sends it (417 instead, to a client still waiting for "100 Continue") and closes the connection.
  virtual std::optional<HttpServerResponse> bodyRefusal() { return std::nullopt; }
  // The file under the document root that the path names; nullopt answers 404.
  virtual std::optional<HttpServerResponse> httpResponseForMethodURI(const std::string& method,
                                                                     const std::string& path);

  const HttpServerRequest& request() const { return request_; }
  // The body bytes received for the current request.
  std::uint64_t requestContentLength() const { return requestContentLength_; }
  void clearRequestContentLength() { requestContentLength_ = 0; }
  const std::filesystem::path& documentRoot() const { return documentRoot_; }

  // The server's side.
  void beginRequest(HttpServerRequest request) {
    request_ = std::move(request);
    requestContentLength_ = 0;
  }
  void addReceivedBodyBytes(std::uint64_t bytes) { requestContentLength_ += bytes; }
  void setDocumentRoot(std::filesystem::path root) { documentRoot_ = std::move(root); }

 private:
  HttpServerRequest request_;
  std::uint64_t requestContentLength_ = 0;
  std::filesystem::path documentRoot_;
};

}  // namespace platform

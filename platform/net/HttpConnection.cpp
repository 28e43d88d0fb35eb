/*
 * Builds the common kinds of server response and gives a connection its default behaviour: GET and
 * HEAD for files under the document root. The default answer maps the request target to a path
 * with pathUnderRoot, then accepts it only if a regular file is there.
 */
#include "platform/net/HttpConnection.h"

#include "platform/net/PercentEncoding.h"

namespace platform {

HttpServerResponse HttpServerResponse::forFile(std::filesystem::path path) {
  HttpServerResponse response;
  response.file = std::move(path);
  return response;
}

HttpServerResponse HttpServerResponse::redirect(const std::string& location) {
  HttpServerResponse response;
  response.status = 301;
  response.headers.emplace_back("Location", location);
  response.body = "<html><body><a href=\"" + location + "\">" + location + "</a></body></html>";
  response.contentType = "text/html; charset=utf-8";
  return response;
}

HttpServerResponse HttpServerResponse::forData(std::string bytes, std::string contentType) {
  HttpServerResponse response;
  response.body = std::move(bytes);
  response.contentType = std::move(contentType);
  return response;
}

std::optional<std::filesystem::path> pathUnderRoot(const std::filesystem::path& root, std::string_view target,
                                                   std::vector<std::string>* parts) {
  // The query is cut before decoding, so an escaped "%3F" stays part of the name.
  target = target.substr(0, target.find_first_of("?#"));
  auto decoded = percentDecodeBytes(target);
  if (!decoded || decoded->find('\0') != std::string::npos) return std::nullopt;
  std::vector<std::string> kept;
  std::size_t start = 0;
  // Splitting follows decoding, so "%2e%2e" counts as ".." and "%2F" as a separator. "/a/../../b"
  // keeps a, drops it, ignores the second ".." and ends with b. At the end of the text, start
  // becomes size + 1, which ends the loop.
  while (start <= decoded->size()) {
    std::size_t end = decoded->find('/', start);
    if (end == std::string::npos) end = decoded->size();
    std::string part = decoded->substr(start, end - start);
    if (part == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!part.empty() && part != ".") {
      kept.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::filesystem::path path = root;
  // No part starts with a slash, which would make /= replace the root instead of adding to it.
  for (const auto& part : kept) path /= part;
  if (parts) *parts = std::move(kept);
  return path;
}

bool HttpConnection::supportsMethodAtPath(const std::string& method, const std::string&) {
  return method == "GET" || method == "HEAD";
}

bool HttpConnection::expectsRequestBodyFromMethodAtPath(const std::string&, const std::string&) { return false; }

std::optional<HttpServerResponse> HttpConnection::httpResponseForMethodURI(const std::string&,
                                                                           const std::string& path) {
  auto file = pathUnderRoot(documentRoot_, path);
  std::error_code ec;
  // With the error code overload, a path that cannot be examined counts as no file instead of
  // throwing.
  if (!file || !std::filesystem::is_regular_file(*file, ec)) return std::nullopt;
  return HttpServerResponse::forFile(*file);
}

}  // namespace platform

#pragma once
// Requests, responses and errors of the HTTP client.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A header's value by case-insensitive name (the last one wins), or nullopt.
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name);

struct HttpRequest {
  std::string url;
  std::string method = "GET";  // "GET", "HEAD", "POST", ...
  HttpHeaders headers;
  std::string body;
  // Seconds without any progress (connecting, headers or body bytes) before the request fails
  // with kHttpErrorTimedOut.
  double timeoutSeconds = 60.0;
  // Ignore any cached copy on the way: sends "Cache-Control: no-cache" and "Pragma: no-cache".
  bool bypassCache = false;
  // Cookies from the shared store go out with the request and Set-Cookie answers go into it.
  bool handleCookies = true;
  bool followRedirects = true;
};

struct HttpResponse {
  long statusCode = 0;
  std::string url;  // the final address, after redirects
  HttpHeaders headers;

  std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
  // The Content-Type without parameters, lower case; empty when absent.
  std::string mimeType() const;
  // The Content-Length, or -1 when unknown.
  long long expectedContentLength() const;
  bool isSuccess() const { return statusCode >= 200 && statusCode < 300; }
};

// Error codes, as the platform's URL loading names them.
inline constexpr int kHttpErrorUnknown = -1;
inline constexpr int kHttpErrorCancelled = -999;
inline constexpr int kHttpErrorBadURL = -1000;
inline constexpr int kHttpErrorTimedOut = -1001;
inline constexpr int kHttpErrorCannotFindHost = -1003;
inline constexpr int kHttpErrorCannotConnectToHost = -1004;
inline constexpr int kHttpErrorNetworkConnectionLost = -1005;

struct HttpError {
  int code = kHttpErrorUnknown;
  std::string message;
};

// What an asynchronous request reports, always on the main run loop, in this order:
// onResponse once (when the headers are in), onData for each piece of the body, then exactly
// one of onFinished or onFailed. A cancelled request reports nothing more.
struct HttpCallbacks {
  std::function<void(const HttpResponse&)> onResponse;
  std::function<void(std::string_view)> onData;
  std::function<void()> onFinished;
  std::function<void(const HttpError&)> onFailed;
};

// The outcome of a synchronous request.
struct HttpResult {
  HttpResponse response;
  std::string body;
  std::optional<HttpError> error;  // set when no complete answer arrived
};

}  // namespace platform

#pragma once
// Requests, responses and errors of the HTTP client.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/net/TransferRateFloor.h"

namespace platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A header's value by case-insensitive name (the last one wins), or nullopt.
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name);

// Overall limits of requests by kind (HttpRequest::deadlineSeconds): what a reply of that kind
// may take at most, redirects included, however steadily its bytes come.
namespace httpDeadline {
inline constexpr double kServiceProfile = 30.0;  // the product's configuration profile
inline constexpr double kPicture = 60.0;         // pictures, icons, thumbnails
inline constexpr double kListingOrFeed = 120.0;  // folder listings, feeds, suggestions, site lists
inline constexpr double kAnyOther = 300.0;       // every other answer held in memory (up to 64 MiB)
}  // namespace httpDeadline

struct HttpRequest {
  std::string url;
  std::string method = "GET";  // "GET", "HEAD", "POST", ...
  HttpHeaders headers;
  std::string body;
  // Seconds without any progress (connecting, bytes sent, headers or body bytes received)
  // before the request fails with kHttpErrorTimedOut.
  double timeoutSeconds = 60.0;
  // The whole exchange ends within this many seconds, or fails with kHttpErrorTimedOut: a peer
  // that trickles its answer a byte at a time cannot hold the request for ever. Downloads, which
  // may rightly take hours, have none and keep up `rateFloor` instead; so have uploads from a
  // file (`bodyFile`, a form part's `file`), which the idle time-out alone bounds.
  std::optional<double> deadlineSeconds = httpDeadline::kAnyOther;
  // The slowest pace the body may keep, after a grace time (TransferRateFloor.h); below it the
  // request fails with kHttpErrorTimedOut.
  std::optional<RateFloorLimits> rateFloor;
  // Ignore any cached copy on the way: sends "Cache-Control: no-cache" and "Pragma: no-cache".
  bool bypassCache = false;
  // Cookies from the shared store go out with the request and Set-Cookie answers go into it.
  bool handleCookies = true;
  // Redirects are followed (at most 16); each answer's cookies are stored before the next hop.
  bool followRedirects = true;

  // Only these bytes of the resource ("Range: bytes=first-last", to its end without a last),
  // for resuming; the answer is then 206 with just those bytes, or 200 with all of them.
  struct ByteRange {
    long long first = 0;
    std::optional<long long> last;
  };
  std::optional<ByteRange> range;
  // Bytes per second, each way; 0 for no limit.
  long long maxBytesPerSecond = 0;
  // When set, the body is sent from this file, read a slice at a time while it goes out, in
  // place of `body`.
  std::filesystem::path bodyFile;
  // When not empty, the body is a "multipart/form-data" form of these parts, in place of `body`
  // and `bodyFile`; a part with a `file` is read from it a slice at a time while it goes out.
  struct FormPart {
    std::string name;
    std::string text;  // the value of a part without a file
    std::filesystem::path file;
    std::string fileName;     // the part's "filename", when set
    std::string contentType;  // the part's type, when set
  };
  std::vector<FormPart> form;
  // The most body bytes that HttpClient::start and performSynchronously take in: their callers
  // hold the whole answer in memory, so a larger one fails with
  // kHttpErrorDataLengthExceedsMaximum. Transfers that stream elsewhere (file downloads) have
  // no such bound.
  std::uint64_t maxBodyBytes = 64ull << 20;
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
inline constexpr int kHttpErrorTooManyRedirects = -1007;
inline constexpr int kHttpErrorFileDoesNotExist = -1100;
inline constexpr int kHttpErrorDataLengthExceedsMaximum = -1103;
// The server answered with a status that is not a success (the error's message names it).
inline constexpr int kHttpErrorBadServerResponse = -1011;
// A file download could not create, write or move its files.
inline constexpr int kHttpErrorFileManagement = 8;

struct HttpError {
  int code = kHttpErrorUnknown;
  std::string message;
};

// How far a request has come. Bodies sent compressed are counted as delivered (decoded).
struct HttpProgress {
  long long bytesReceived = 0;
  long long expectedBytesToReceive = -1;  // -1 until known (or when the answer is compressed)
  long long bytesSent = 0;
  long long expectedBytesToSend = 0;
  bool operator==(const HttpProgress&) const = default;
};

// What an asynchronous request reports, always on the main run loop, in this order:
// onResponse once (when the headers are in), onData for each piece of the body, then exactly
// one of onFinished or onFailed; onProgress whenever bytes went either way. A cancelled request
// reports nothing more.
struct HttpCallbacks {
  std::function<void(const HttpResponse&)> onResponse;
  std::function<void(std::string_view)> onData;
  std::function<void()> onFinished;
  std::function<void(const HttpError&)> onFailed;
  std::function<void(const HttpProgress&)> onProgress;
};

// The outcome of a synchronous request.
struct HttpResult {
  HttpResponse response;
  std::string body;
  std::optional<HttpError> error;  // set when no complete answer arrived
};

}  // namespace platform

#include "platform/net/HttpTransfer.h"

#include <cmath>

#include "platform/foundation/Text.h"
#include "platform/net/CookieStore.h"
#include "platform/net/SetCookie.h"
#include "platform/net/Url.h"

namespace platform {

std::optional<HttpError> httpErrorFor(CURLcode code) {
  std::string message = curl_easy_strerror(code);
  switch (code) {
    case CURLE_OK: return std::nullopt;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL: return HttpError{kHttpErrorBadURL, message};
    case CURLE_OPERATION_TIMEDOUT: return HttpError{kHttpErrorTimedOut, message};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpError{kHttpErrorCannotFindHost, message};
    case CURLE_COULDNT_CONNECT: return HttpError{kHttpErrorCannotConnectToHost, message};
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return HttpError{kHttpErrorNetworkConnectionLost, message};
    default: return HttpError{kHttpErrorUnknown, message};
  }
}

HttpTransfer::HttpTransfer(HttpRequest request, Events events)
    : request_(std::move(request)), events_(std::move(events)) {}

HttpTransfer::~HttpTransfer() {
  if (easy_) curl_easy_cleanup(easy_);
  if (headerList_) curl_slist_free_all(headerList_);
}

std::optional<HttpError> HttpTransfer::prepare() {
  auto url = Url::parse(request_.url);
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) {
    return HttpError{kHttpErrorBadURL, "unsupported URL " + request_.url};
  }
  easy_ = curl_easy_init();
  if (!easy_) return HttpError{kHttpErrorUnknown, "cannot create a transfer"};
  curl_easy_setopt(easy_, CURLOPT_URL, request_.url.c_str());
  curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, request_.followRedirects ? 1L : 0L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 16L);
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpTransfer::onHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpTransfer::onBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  auto connectMs = static_cast<long>(std::ceil(request_.timeoutSeconds * 1000));
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, std::max(connectMs, 1L));

  if (request_.method == "HEAD") {
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
  } else if (request_.method == "POST") {
    curl_easy_setopt(easy_, CURLOPT_POST, 1L);
  } else if (request_.method != "GET") {
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
  }
  if (!request_.body.empty() || request_.method == "POST") {
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_.body.size()));
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, request_.body.data());
  }

  auto headers = request_.headers;
  if (request_.bypassCache) {
    headers.emplace_back("Cache-Control", "no-cache");
    headers.emplace_back("Pragma", "no-cache");
  }
  if (request_.handleCookies && !findHeader(headers, "Cookie")) {
    auto value = cookieHeaderValue(CookieStore::shared().cookiesForURL(request_.url));
    if (!value.empty()) headers.emplace_back("Cookie", value);
  }
  headers.emplace_back("Expect", "");  // no "100-continue" round trip before a body
  for (const auto& [k, v] : headers) {
    headerList_ = curl_slist_append(headerList_, (k + ": " + v).c_str());
  }
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
  touch();
  return std::nullopt;
}

bool HttpTransfer::idleTooLong(std::chrono::steady_clock::time_point now) const {
  return now - lastActivity_ > std::chrono::duration<double>(request_.timeoutSeconds);
}

size_t HttpTransfer::onHeader(char* data, size_t size, size_t count, void* opaque) {
  auto* self = static_cast<HttpTransfer*>(opaque);
  self->touch();
  std::string_view line(data, size * count);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  if (text::startsWith(line, "HTTP/")) {
    // A new response begins (after a redirect or an interim answer): forget the previous one.
    self->response_.headers.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    self->response_.headers.emplace_back(text::trimWhitespaceAndNewlines(line.substr(0, colon)),
                                         text::trimWhitespaceAndNewlines(line.substr(colon + 1)));
  }
  return size * count;
}

size_t HttpTransfer::onBody(char* data, size_t size, size_t count, void* opaque) {
  auto* self = static_cast<HttpTransfer*>(opaque);
  self->touch();
  self->deliverResponseOnce();
  if (self->events_.data) self->events_.data(std::string_view(data, size * count));
  return size * count;
}

void HttpTransfer::deliverResponseOnce() {
  if (responseDelivered_) return;
  responseDelivered_ = true;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &response_.statusCode);
  char* effective = nullptr;
  curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective);
  response_.url = effective ? effective : request_.url;
  if (request_.handleCookies) storeCookies();
  if (events_.response) events_.response(response_);
}

void HttpTransfer::storeCookies() {
  auto url = Url::parse(response_.url);
  if (!url) return;
  for (const auto& [k, v] : response_.headers) {
    if (text::toLower(k) != "set-cookie") continue;
    if (auto cookie = parseSetCookie(v, *url)) CookieStore::shared().setCookie(*cookie);
  }
}

void HttpTransfer::finish(CURLcode code) {
  if (finished_) return;
  if (code == CURLE_OK) deliverResponseOnce();
  finished_ = true;
  if (events_.done) events_.done(httpErrorFor(code));
}

void HttpTransfer::finishWithError(HttpError error) {
  if (finished_) return;
  finished_ = true;
  if (events_.done) events_.done(std::move(error));
}

}  // namespace platform

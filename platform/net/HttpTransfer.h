#pragma once
// One HTTP exchange on a libcurl easy handle: set-up from an HttpRequest, the header and body
// callbacks, the idle time-out, cookies in and out, and the final error. Driven by a multi
// handle, either the client's worker thread or a synchronous caller's own loop.
#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/net/HttpTypes.h"

namespace platform {

class HttpTransfer {
 public:
  struct Events {
    std::function<void(const HttpResponse&)> response;  // once, before the first body byte
    std::function<void(std::string_view)> data;
    std::function<void(const std::optional<HttpError>&)> done;
  };

  HttpTransfer(HttpRequest request, Events events);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // nullopt when the handle is ready; else the error to report at once (bad URL...).
  std::optional<HttpError> prepare();
  CURL* handle() const { return easy_; }
  // Whether no progress came for the request's time-out.
  bool idleTooLong(std::chrono::steady_clock::time_point now) const;
  // Called once when libcurl reports the transfer complete, or with a time-out.
  void finish(CURLcode code);
  void finishWithError(HttpError error);

 private:
  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static size_t onBody(char* data, size_t size, size_t count, void* self);
  void touch() { lastActivity_ = std::chrono::steady_clock::now(); }
  void deliverResponseOnce();
  void storeCookies();

  HttpRequest request_;
  Events events_;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  HttpResponse response_;
  bool responseDelivered_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point lastActivity_;
};

// libcurl's result as the platform's error, or nullopt for success.
std::optional<HttpError> httpErrorFor(CURLcode code);

}  // namespace platform

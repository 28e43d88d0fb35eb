#pragma once
// One HTTP exchange on a libcurl easy handle: set-up from an HttpRequest, the header, body and
// upload callbacks, redirects hop by hop (each answer's cookies stored before the next hop goes
// out with them), progress, the idle time-out, and the final error. Driven by a multi handle,
// either the client's worker thread or a synchronous caller's own loop.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/net/HttpTransferEvents.h"
#include "platform/net/HttpTypes.h"

namespace platform {

class HttpTransfer {
 public:
  using Events = HttpTransferEvents;

  HttpTransfer(HttpRequest request, Events events);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  // nullopt when the handle is ready; else the error to report at once (bad URL...).
  std::optional<HttpError> prepare();
  CURL* handle() const { return easy_; }
  // Which of the request's time limits has passed at `now`, in words ("nothing came for 30 s"):
  // its time-out without progress, its overall deadline, or its rate floor; nullopt while none has.
  std::optional<std::string> timeLimitPassed(std::chrono::steady_clock::time_point now) const;
  // The current hop's address.
  const std::string& url() const { return url_; }
  // Received bytes then count against the process-wide BandwidthLimit: the transfer pauses
  // while the limit's bucket is empty. Call before prepare().
  void shareBandwidthLimit() { limited_ = true; }
  // Continues a transfer paused by the bandwidth limit once the limit allows it again.
  void resumeIfAllowed();
  // Called when libcurl reports the handle complete (take it off the multi handle first).
  // Answers false when the answer was a redirect to follow: the handle is then set up for the
  // next hop and goes back onto the multi handle.
  bool finish(CURLcode code);
  void finishWithError(HttpError error);

 private:
  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  static size_t onBody(char* data, size_t size, size_t count, void* self);
  static size_t onRead(char* buffer, size_t size, size_t count, void* self);
  static int onSeek(void* self, curl_off_t offset, int origin);
  static int onTransferInfo(void* self, curl_off_t, curl_off_t, curl_off_t uploadTotal, curl_off_t uploaded);
  // The request's form as libcurl's mime structure; false when a file of it cannot be read.
  bool buildForm();
  void touch() { lastActivity_ = std::chrono::steady_clock::now(); }
  // URL, method, body and headers of the current hop.
  void setUpHop();
  void headersComplete();
  void deliverResponseOnce();
  void storeCookies();
  void reportProgress();

  HttpRequest request_;
  Events events_;
  CURL* easy_ = nullptr;
  curl_slist* headerList_ = nullptr;
  std::FILE* bodyFile_ = nullptr;
  curl_mime* form_ = nullptr;
  std::vector<std::FILE*> formFiles_;
  long long bodySize_ = 0;
  std::string url_;     // the current hop's address
  std::string method_;  // the current hop's method (a redirect may turn it into GET)
  int redirects_ = 0;
  std::optional<std::string> redirectTo_;  // set while the current answer is a redirect
  HttpResponse response_;
  bool responseDelivered_ = false;
  bool finished_ = false;
  HttpProgress progress_;
  HttpProgress reported_;
  std::chrono::steady_clock::time_point lastActivity_;
  std::chrono::steady_clock::time_point started_;
  TransferRateFloor bodyFloor_;
  bool limited_ = false;
  bool paused_ = false;
  std::optional<HttpError> abortError_;  // why the body's consumer stopped the transfer
};

// libcurl's result as the platform's error, or nullopt for success.
std::optional<HttpError> httpErrorFor(CURLcode code);

}  // namespace platform

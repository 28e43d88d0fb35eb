#pragma once
// The HTTP client on libcurl. Asynchronous requests run on the client's own thread and report
// on the main run loop; synchronous requests run on the calling thread (never call them from
// the main thread where the main run loop must not block).
#include <atomic>
#include <memory>

#include "platform/net/HttpTransferEvents.h"
#include "platform/net/HttpTypes.h"

namespace platform {

class HttpTask {
 public:
  // Stops the request; no callback runs after cancel() returns on the main thread.
  void cancel();
  bool isCancelled() const { return cancelled_; }

 private:
  friend class HttpClient;
  std::atomic<bool> cancelled_{false};
};

class HttpClient {
 public:
  static HttpClient& shared();
  ~HttpClient();

  std::shared_ptr<HttpTask> start(HttpRequest request, HttpCallbacks callbacks);
  // Runs a transfer whose events are called on the client's own thread (the caller hops to the
  // main run loop where it needs to). Received bytes count against BandwidthLimit::shared().
  void startTransfer(const std::shared_ptr<HttpTask>& task, HttpRequest request, HttpTransferEvents events);
  static HttpResult performSynchronously(const HttpRequest& request);

 private:
  HttpClient();
  struct Worker;
  std::unique_ptr<Worker> worker_;
};

}  // namespace platform

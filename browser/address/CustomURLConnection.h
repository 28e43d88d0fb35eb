#pragma once
// A URL connection that carries a text tag, so that one delegate can tell its running requests
// apart. It runs an asynchronous request of the shared HTTP client and reports to its delegate
// on the main run loop: the response once its headers are in, each piece of the body, then
// exactly one of finished or failed. Cancelling or destroying it stops the request; nothing is
// reported after that. A delegate may release the connection from within any of its calls.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpClient.h"

namespace tandor {

class CustomURLConnection;

class CustomURLConnectionDelegate {
 public:
  virtual ~CustomURLConnectionDelegate() = default;
  virtual void connectionDidReceiveResponse(CustomURLConnection& connection,
                                            const platform::HttpResponse& response) = 0;
  virtual void connectionDidReceiveData(CustomURLConnection& connection, std::string_view data) = 0;
  virtual void connectionDidFinishLoading(CustomURLConnection& connection) = 0;
  virtual void connectionDidFailWithError(CustomURLConnection& connection, const platform::HttpError& error) = 0;
};

class CustomURLConnection : public std::enable_shared_from_this<CustomURLConnection> {
 public:
  // The delegate is not owned: whoever owns the delegate cancels or releases the connection
  // before the delegate goes away.
  static std::shared_ptr<CustomURLConnection> withRequest(platform::HttpRequest request,
                                                          CustomURLConnectionDelegate* delegate, bool startImmediately,
                                                          std::string tag);
  ~CustomURLConnection();
  CustomURLConnection(const CustomURLConnection&) = delete;
  CustomURLConnection& operator=(const CustomURLConnection&) = delete;

  // Sends the request; a connection sends once.
  void start();
  void cancel();

  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  // The last response's headers and status, once they arrived.
  const std::optional<platform::HttpResponse>& response() const { return response_; }

 private:
  CustomURLConnection(platform::HttpRequest request, CustomURLConnectionDelegate* delegate, std::string tag);

  platform::HttpRequest request_;
  CustomURLConnectionDelegate* delegate_;
  std::string tag_;
  std::optional<platform::HttpResponse> response_;
  std::shared_ptr<platform::HttpTask> task_;
  bool started_ = false;
};

}  // namespace tandor

/*
 * Runs one request of the shared HTTP client and passes its callbacks on to a delegate.
 * withRequest builds the connection and may start it; start sets up four callbacks that share one
 * helper for reaching the delegate. task_ is dropped when the load ends or is cancelled, which
 * makes a later cancel do nothing.
 */
#include "browser/address/CustomURLConnection.h"

namespace tandor {

CustomURLConnection::CustomURLConnection(platform::HttpRequest request, CustomURLConnectionDelegate* delegate,
                                         std::string tag)
    : request_(std::move(request)), delegate_(delegate), tag_(std::move(tag)) {}

std::shared_ptr<CustomURLConnection> CustomURLConnection::withRequest(platform::HttpRequest request,
                                                                      CustomURLConnectionDelegate* delegate,
                                                                      bool startImmediately, std::string tag) {
  // The shared pointer must exist before start runs: weak_from_this would otherwise be empty and
  // each report would be dropped. The constructor is private, so std::make_shared cannot be used
  // here.
  std::shared_ptr<CustomURLConnection> connection(
      new CustomURLConnection(std::move(request), delegate, std::move(tag)));
  if (startImmediately) connection->start();
  return connection;
}

CustomURLConnection::~CustomURLConnection() { cancel(); }

void CustomURLConnection::start() {
  // started_ is not set back, so a cancelled connection cannot be started again.
  if (started_) return;
  started_ = true;
  // Each report holds the connection while the delegate runs, so that the delegate may release
  // it from within the call.
  std::weak_ptr<CustomURLConnection> weak = weak_from_this();
  // A weak reference, so that the callbacks do not keep the connection alive; a report for a
  // connection that is gone, or has no delegate, is dropped.
  auto report = [weak](auto&& call) {
    if (auto self = weak.lock(); self && self->delegate_) call(*self, *self->delegate_);
  };
  platform::HttpCallbacks callbacks;
  callbacks.onResponse = [report](const platform::HttpResponse& response) {
    report([&](CustomURLConnection& self, CustomURLConnectionDelegate& delegate) {
      // Stored before the call, so that the delegate can already read response() in it.
      self.response_ = response;
      delegate.connectionDidReceiveResponse(self, response);
    });
  };
  callbacks.onData = [report](std::string_view bytes) {
    report([&](CustomURLConnection& self, CustomURLConnectionDelegate& delegate) {
      delegate.connectionDidReceiveData(self, bytes);
    });
  };
  callbacks.onFinished = [report] {
    report([](CustomURLConnection& self, CustomURLConnectionDelegate& delegate) {
      // Dropped first, so that a cancel or release from within the delegate finds no task left to
      // stop.
      self.task_.reset();
      delegate.connectionDidFinishLoading(self);
    });
  };
  callbacks.onFailed = [report](const platform::HttpError& error) {
    report([&](CustomURLConnection& self, CustomURLConnectionDelegate& delegate) {
      self.task_.reset();
      delegate.connectionDidFailWithError(self, error);
    });
  };
  task_ = platform::HttpClient::shared().start(request_, std::move(callbacks));
}

void CustomURLConnection::cancel() {
  if (!task_) return;
  task_->cancel();
  task_.reset();
}

}  // namespace tandor

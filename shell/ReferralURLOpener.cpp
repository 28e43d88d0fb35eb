/*
 * Walks a redirection chain one request at a time. load starts a request, its response callback
 * notes the next target, and loaded either loads that target or ends the chain by opening the last
 * redirecting address. Members carry this state between callbacks, so one object follows one chain
 * at a time.
 */
#include "shell/ReferralURLOpener.h"

#include "platform/foundation/Log.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"

namespace tandor {

ReferralURLOpener::~ReferralURLOpener() {
  if (task_) task_->cancel();
}

void ReferralURLOpener::open(const std::string& url) {
  lastRedirecting_.reset();
  load(url, 0);
}

// Takes url by value because loaded passes *next_, which is reset here before the request is
// built.
void ReferralURLOpener::load(std::string url, int redirections) {
  if (task_) task_->cancel();
  current_ = url;
  next_.reset();
  redirections_ = redirections;
  platform::HttpRequest request;
  request.url = url;
  request.followRedirects = false;
  platform::HttpCallbacks callbacks;
  callbacks.onResponse = [this](const platform::HttpResponse& response) {
    auto location = response.header("Location");
    if (response.statusCode < 300 || response.statusCode >= 400 || !location) return;
    auto base = platform::Url::parse(current_);
    auto target = base ? base->resolve(*location) : std::nullopt;
    if (!target) return;
    // If A leads to B and B to C, which doesn't redirect, B is what remains here.
    lastRedirecting_ = current_;
    next_ = target->string();
  };
  callbacks.onFinished = [this] { loaded(); };
  callbacks.onFailed = [this](const platform::HttpError& error) {
    platform::logWarning("referral address: " + error.message);
    task_.reset();
  };
  task_ = platform::HttpClient::shared().start(std::move(request), std::move(callbacks));
}

void ReferralURLOpener::loaded() {
  task_.reset();
  if (next_) {
    // With the limit at 16, the sixteenth redirection is still loaded (15 + 1) and a seventeenth
    // ends the chain with nothing opened.
    if (redirections_ + 1 > kReferralMaxRedirections) {
      platform::logWarning("referral address: too many redirections");
      return;
    }
    load(*next_, redirections_ + 1);
    return;
  }
  if (lastRedirecting_) platform::Application::shared().openURL(*lastRedirecting_);
}

}  // namespace tandor

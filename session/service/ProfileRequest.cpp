#include "session/service/ProfileRequest.h"

#include "common/CommonUtils.h"
#include "common/ServiceHost.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"

namespace tandor {
namespace {
// What had reached the main thread of the reply when the time-out fired, and how late it fired:
// in the log, a reply held up on its way (a busy main thread) reads apart from a service that
// never answered or stopped half-way.
struct ReplySoFar {
  std::optional<platform::HttpResponse> head;
  std::size_t bodyBytes = 0;
};

std::string timeoutMessage(double timeoutSeconds, platform::Duration late, const ReplySoFar& reply) {
  std::string text = platform::text::format("no complete reply within the time-out (%.0f s, noticed %.1f s after it)",
                                            timeoutSeconds, std::chrono::duration<double>(late).count());
  if (!reply.head) return text + ": no answer had arrived";
  const long long expected = reply.head->expectedContentLength();
  return text + platform::text::format(": status %ld, %zu of ", reply.head->statusCode, reply.bodyBytes) +
         (expected >= 0 ? std::to_string(expected) : std::string("an unknown number of")) + " body bytes had arrived";
}
}  // namespace

ProfileRequest::ProfileRequest(double timeoutSeconds) : timeoutSeconds_(timeoutSeconds) {}

ProfileRequest::~ProfileRequest() { cancel(); }

std::string ProfileRequest::profileURL(const std::string& serviceHost, const std::string& deviceId,
                                       const std::string& model, double secondsSince1970, bool requestHost) {
  return "http://" + serviceHost + "/AppsProfile?appid=firefox_iphone4&mode=ipad&id=" + deviceId + "&dt=" + model +
         platform::text::format("&rnd=%f", secondsSince1970) + "&host=" + (requestHost ? "YES" : "NO");
}

std::optional<platform::Dictionary> ProfileRequest::parseReply(std::string_view body) {
  auto value = platform::Value::fromJSON(body);
  if (!value || !value->isDictionary()) return std::nullopt;
  return value->dictionary();
}

void ProfileRequest::start() {
  if (started_) return;
  started_ = true;
  platform::HttpRequest request;
  request.url =
      profileURL(serviceHost(), CommonUtils::getDeviceId(), platform::Device::model(), platform::Clock::wallSeconds());
  // The deadline below ends the request: the client's idle time-out, at its longer default, does
  // not race it to the same moment with a message that tells less.
  request.bypassCache = true;

  auto soFar = std::make_shared<ReplySoFar>();
  platform::HttpCallbacks callbacks;
  callbacks.onResponse = [this, soFar](const platform::HttpResponse& response) {
    soFar->head = response;
    body_.clear();
  };
  callbacks.onData = [this](std::string_view bytes) {
    if (body_.size() + bytes.size() > kMaxReplyBytes) {
      cancel();
      fail({ProfileFailure::Kind::BadReply, "the reply is larger than 1 MiB"});
      return;
    }
    body_.append(bytes);
  };
  callbacks.onFinished = [this] { finish(); };
  callbacks.onFailed = [this](const platform::HttpError& error) {
    fail({ProfileFailure::Kind::Network, error.message});
  };
  task_ = platform::HttpClient::shared().start(std::move(request), std::move(callbacks));
  const platform::TimePoint due = platform::Clock::now() + platform::seconds(timeoutSeconds_);
  deadline_.start(timeoutSeconds_, false, [this, soFar, due] {
    soFar->bodyBytes = body_.size();
    const std::string message = timeoutMessage(timeoutSeconds_, platform::Clock::now() - due, *soFar);
    cancel();
    fail({ProfileFailure::Kind::Network, message});
  });
}

void ProfileRequest::cancel() {
  deadline_.stop();
  if (!task_) return;
  task_->cancel();
  task_.reset();
  body_.clear();
}

void ProfileRequest::finish() {
  // The HTTP status is not looked at: whatever body arrived is the reply.
  deadline_.stop();
  auto profile = parseReply(body_);
  task_.reset();
  body_.clear();
  if (!profile) {
    fail({ProfileFailure::Kind::BadReply, "the reply is not a JSON object"});
    return;
  }
  if (auto sessionCount = profile->find(kSessionCountKey); sessionCount != profile->end()) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObject(kSessionCountKey, sessionCount->second);
    defaults.synchronize();
  }
  auto host = profile->find("h");
  if (host == profile->end() || !host->second.isString() || host->second.string().empty()) {
    fail({ProfileFailure::Kind::BadReply, "the reply names no rendering host"});
    return;
  }
  // Copied first: the callback may destroy this request.
  auto callback = onProfile;
  if (callback) callback(*profile);
}

void ProfileRequest::fail(const ProfileFailure& failure) {
  deadline_.stop();
  task_.reset();
  body_.clear();
  auto callback = onFailed;
  if (callback) callback(failure);
}

}  // namespace tandor

#include "browser/ProfileConnections.h"

#include "common/CommonUtils.h"
#include "common/ServiceHost.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/Device.h"
#include "session/service/ProfileRequest.h"

namespace tandor {

namespace {
constexpr double kProfileTimeoutSeconds = 60.0;
// Tags run 1 to kLastProfileTag, then start again at 0.
constexpr int kLastProfileTag = 20000;
}  // namespace

ProfileConnections::ProfileConnections(std::function<void(const platform::Dictionary&)> onProfile)
    : onProfile_(std::move(onProfile)) {}

void ProfileConnections::sendProfileRequest() {
  connectioncount_ = connectioncount_ >= kLastProfileTag ? 0 : connectioncount_ + 1;
  std::string url = ProfileRequest::profileURL(serviceHost(), CommonUtils::getDeviceId(), platform::Device::model(),
                                               platform::Clock::wallSeconds(), false);
  startAsyncLoadTag(url, std::to_string(connectioncount_));
}

void ProfileConnections::startAsyncLoadTag(const std::string& url, const std::string& tag) {
  platform::HttpRequest request;
  request.url = url;
  request.timeoutSeconds = kProfileTimeoutSeconds;
  request.deadlineSeconds = platform::httpDeadline::kServiceProfile;
  request.bypassCache = true;
  // A request still running under the same tag is replaced (and cancelled).
  connections_[tag] = CustomURLConnection::withRequest(std::move(request), this, true, tag);
  receivedData_[tag].clear();
}

const std::string* ProfileConnections::dataForConnection(const CustomURLConnection& connection) const {
  auto it = receivedData_.find(connection.tag());
  return it == receivedData_.end() ? nullptr : &it->second;
}

void ProfileConnections::connectionDidReceiveResponse(CustomURLConnection& connection, const platform::HttpResponse&) {
  if (auto it = receivedData_.find(connection.tag()); it != receivedData_.end()) it->second.clear();
}

void ProfileConnections::connectionDidReceiveData(CustomURLConnection& connection, std::string_view data) {
  auto it = receivedData_.find(connection.tag());
  if (it == receivedData_.end()) return;
  // A reply far larger than any profile is dropped like a failed request.
  if (it->second.size() + data.size() > ProfileRequest::kMaxReplyBytes) {
    releaseConnection(connection);
    return;
  }
  it->second.append(data);
}

void ProfileConnections::connectionDidFailWithError(CustomURLConnection& connection, const platform::HttpError&) {
  releaseConnection(connection);
}

void ProfileConnections::releaseConnection(CustomURLConnection& connection) {
  auto it = connections_.find(connection.tag());
  if (it == connections_.end() || it->second.get() != &connection) return;
  receivedData_.erase(it->first);
  connection.cancel();
  connections_.erase(it);
}

void ProfileConnections::connectionDidFinishLoading(CustomURLConnection& connection) {
  const std::string* body = dataForConnection(connection);
  // An error page from the service is no profile: it is dropped like a failed request, so that
  // the earlier values stay.
  const bool answered = body && connection.response() && connection.response()->isSuccess();
  if (!answered) {
    releaseConnection(connection);
    return;
  }
  // JSON is read as UTF-8; a body that is not a JSON object gives an empty profile.
  profiledict_ = ProfileRequest::parseReply(*body).value_or(platform::Dictionary{});
  releaseConnection(connection);
  onProfile_(profiledict_);
}

}  // namespace tandor

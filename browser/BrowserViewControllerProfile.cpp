// The browser screen's configuration profile: one tagged request to the product's web service
// at set-up and on becoming active, and the handling of its JSON reply.
#include "browser/BrowserAddresses.h"
#include "browser/BrowserViewController.h"
#include "browser/ProfileKeys.h"
#include "browser/settings/SettingsKeys.h"
#include "common/CommonUtils.h"
#include "common/ServiceHost.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"
#include "session/service/ProfileRequest.h"
#include "session/wire/SessionDefaultsKeys.h"
#include "shell/AdViewController.h"

namespace tandor {

namespace {

constexpr double kProfileTimeoutSeconds = 60.0;
// Tags run 1 to kLastProfileTag, then start again at 0.
constexpr int kLastProfileTag = 20000;

// The fields of "adsallocate": the first five are the banner allocation; the browser reads
// those from kSearchField on, and only when the allocation itself is complete.
constexpr std::size_t kAllocationFields = 5;
enum AllocationField : std::size_t {
  kSearchField = 6,
  kHomePageField,
  kShareTextField,
  kShareLinkField,
  kMinimumVersionField,
  kUpdateDemandedField,
  kForceMessageField,
  kBandwidthProfilesField,
  kInactivityField,
  kSessionLimitField,
};
// Shorter bandwidth-profile texts are not stored: they cannot hold one profile.
constexpr std::size_t kShortestBandwidthProfiles = 6;

// Hands the connection's reports to the screen.
class ScreenConnectionDelegate final : public CustomURLConnectionDelegate {
 public:
  explicit ScreenConnectionDelegate(BrowserViewController& screen) : screen_(screen) {}
  void connectionDidReceiveResponse(CustomURLConnection& connection, const platform::HttpResponse& response) override {
    screen_.connectionDidReceiveResponse(connection, response);
  }
  void connectionDidReceiveData(CustomURLConnection& connection, std::string_view data) override {
    screen_.connectionDidReceiveData(connection, data);
  }
  void connectionDidFinishLoading(CustomURLConnection& connection) override {
    screen_.connectionDidFinishLoading(connection);
  }
  void connectionDidFailWithError(CustomURLConnection& connection, const platform::HttpError& error) override {
    screen_.connectionDidFailWithError(connection, error);
  }

 private:
  BrowserViewController& screen_;
};

// A string value, or a number's text; nullopt when absent or of another kind.
std::optional<std::string> textOf(const platform::Dictionary& reply, const char* key) {
  auto it = reply.find(key);
  return it == reply.end() ? std::nullopt : it->second.stringValue();
}

}  // namespace

void BrowserViewController::sendProfileRequest() {
  connectioncount_ = connectioncount_ >= kLastProfileTag ? 0 : connectioncount_ + 1;
  std::string url = ProfileRequest::profileURL(serviceHost(), CommonUtils::getDeviceId(), platform::Device::model(),
                                               platform::Clock::wallSeconds(), false);
  startAsyncLoadTag(url, std::to_string(connectioncount_));
}

void BrowserViewController::startAsyncLoadTag(const std::string& url, const std::string& tag) {
  if (!profileConnectionDelegate_) profileConnectionDelegate_ = std::make_unique<ScreenConnectionDelegate>(*this);
  platform::HttpRequest request;
  request.url = url;
  request.timeoutSeconds = kProfileTimeoutSeconds;
  request.deadlineSeconds = platform::httpDeadline::kServiceProfile;
  request.bypassCache = true;
  // A request still running under the same tag is replaced (and cancelled).
  profileConnections_[tag] =
      CustomURLConnection::withRequest(std::move(request), profileConnectionDelegate_.get(), true, tag);
  receivedData_[tag].clear();
}

const std::string* BrowserViewController::dataForConnection(const CustomURLConnection& connection) const {
  auto it = receivedData_.find(connection.tag());
  return it == receivedData_.end() ? nullptr : &it->second;
}

void BrowserViewController::connectionDidReceiveResponse(CustomURLConnection& connection,
                                                         const platform::HttpResponse&) {
  if (auto it = receivedData_.find(connection.tag()); it != receivedData_.end()) it->second.clear();
}

void BrowserViewController::connectionDidReceiveData(CustomURLConnection& connection, std::string_view data) {
  auto it = receivedData_.find(connection.tag());
  if (it == receivedData_.end()) return;
  // A reply far larger than any profile is dropped like a failed request.
  if (it->second.size() + data.size() > ProfileRequest::kMaxReplyBytes) {
    releaseConnection(connection);
    return;
  }
  it->second.append(data);
}

void BrowserViewController::connectionDidFailWithError(CustomURLConnection& connection, const platform::HttpError&) {
  releaseConnection(connection);
}

void BrowserViewController::releaseConnection(CustomURLConnection& connection) {
  auto it = profileConnections_.find(connection.tag());
  if (it == profileConnections_.end() || it->second.get() != &connection) return;
  receivedData_.erase(it->first);
  connection.cancel();
  profileConnections_.erase(it);
}

void BrowserViewController::connectionDidFinishLoading(CustomURLConnection& connection) {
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

  auto& defaults = platform::UserDefaults::standard();
  std::optional<std::string> allocation = textOf(profiledict_, "adsallocate");
  if (adViewController_) adViewController_->setAdsAllocation(allocation);
  if (allocation) {
    defaults.setString(QuilmAdsAllocate, *allocation);
  } else {
    defaults.removeObjectForKey(QuilmAdsAllocate);
  }
  defaults.synchronize();

  if (allocation) {
    std::vector<std::string> fields = platform::text::split(*allocation, ",");
    if (fields.size() >= kAllocationFields) {
      applyAllocationFields(fields);
      defaults.synchronize();
    }
  }

  if (auto count = profiledict_.find(kSessionCountKey);
      count != profiledict_.end() && (count->second.isNumber() || count->second.isString())) {
    defaults.setInteger(kSessionCountKey, count->second.integerValue());
  }
  if (adViewController_) {
    adViewController_->setHouseAdURL(textOf(profiledict_, "houseadurl").value_or(""));
    adViewController_->setHouseAdtargetURL(textOf(profiledict_, "houseadtarget").value_or(""));
  }
}

void BrowserViewController::applyAllocationFields(const std::vector<std::string>& fields) {
  auto& defaults = platform::UserDefaults::standard();
  auto has = [&](std::size_t field) { return fields.size() > field; };
  if (has(kSearchField)) setPartnerSearchString(fields[kSearchField]);
  if (has(kHomePageField)) {
    defaults.setString(QuilmHomePage, fields[kHomePageField]);
    defaults.synchronize();
    model_.setHomepageURL(fields[kHomePageField]);
  }
  if (has(kShareTextField)) facebookAppController()->setDownloadlinktext(fields[kShareTextField]);
  if (has(kShareLinkField)) facebookAppController()->setDownloadlink(fields[kShareLinkField]);
  if (has(kMinimumVersionField)) {
    defaults.setString(kMinimumVersionKey, fields[kMinimumVersionField]);
    defaults.synchronize();
  }
  if (has(kUpdateDemandedField)) {
    defaults.setString(kUpdateDemandedKey, fields[kUpdateDemandedField]);
    defaults.synchronize();
  }
  if (has(kForceMessageField)) applyForcedMessage(fields[kForceMessageField]);
  if (has(kBandwidthProfilesField) && fields[kBandwidthProfilesField].size() >= kShortestBandwidthProfiles) {
    defaults.setString(QuilmBWProf, fields[kBandwidthProfilesField]);
  }
  if (has(kInactivityField) && !fields[kInactivityField].empty()) {
    defaults.setString(QuilmInactive, fields[kInactivityField]);
  }
  if (has(kSessionLimitField) && !fields[kSessionLimitField].empty()) {
    defaults.setString(kSessionLimitKey, fields[kSessionLimitField]);
  }
}

void BrowserViewController::applyForcedMessage(const std::string& message) {
  auto& defaults = platform::UserDefaults::standard();
  std::optional<std::string> stored = defaults.stringForKey(kForceMessageKey);
  // The very first message is only remembered; each change of it shows the maker's page once.
  if (stored && *stored != message) {
    if (auto tab = activeBrowserObject()) {
      std::string page = BrowserAddresses::fromResources().browserPageURL;
      tab->updateLocationWithUrlAndTitle(page, std::string(kLoadingTitle));
      if (auto* content = tab->content()) content->loadRequest(page);
    }
  }
  defaults.setString(kForceMessageKey, message);
}

}  // namespace tandor

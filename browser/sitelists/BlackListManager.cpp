/*
 * Judges addresses from three separate sources: the downloaded lists, two in-memory host caches
 * filled from the filtering service's answers, and a publisher table parsed from comma-separated
 * text. A list download runs asynchronously and ends in requestFinished, which writes the user
 * defaults; the static list checks decode them anew on each call, so they need no manager
 * instance. The school check instead blocks its caller while it asks the service, and a refusal is
 * announced by notification as well as by the return value.
 */
#include "browser/sitelists/BlackListManager.h"

#include "browser/sitelists/SiteListReply.h"
#include "common/CommonUtils.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/CookieStore.h"
#include "platform/net/PercentEncoding.h"
#include "platform/net/Url.h"
#include "platform/ui/Device.h"

namespace tandor {
namespace {
constexpr const char* kBlacklistKey = "blacklist";
constexpr const char* kWhitelistKey = "whitelist";
constexpr const char* kLastDownloadKey = "blacklistlastdownload";
constexpr const char* kDeviceIdCookie = "dvid";
constexpr std::int32_t kCookieLifetime = 63113832;
constexpr const char* kShowMessageBottomNotify = "showMessageBottomNotify";

// The list is stored as property-list bytes inside a data value; storedStrings undoes both steps
// and treats a value of another kind as absent.
platform::Value archivedStrings(const std::vector<std::string>& entries) {
  platform::Array array(entries.begin(), entries.end());
  return platform::Value(platform::Value(std::move(array)).toPlist());
}

// The stored list under `key`, or nothing when absent or unreadable.
std::optional<std::vector<std::string>> storedStrings(const char* key) {
  auto stored = platform::UserDefaults::standard().objectForKey(key);
  if (!stored || !stored->isData()) return std::nullopt;
  auto decoded = platform::Value::fromPlist(stored->data());
  if (!decoded || !decoded->isArray()) return std::nullopt;
  std::vector<std::string> entries;
  for (const auto& entry : decoded->array()) entries.push_back(entry.string());
  return entries;
}

// An address that doesn't parse gives an empty host, which isPublisherURLInWhiteList takes as no
// match.
std::string hostOf(const std::string& url) {
  auto parsed = platform::Url::parse(url);
  return parsed ? parsed->host() : std::string();
}
}  // namespace

BlackListManager::~BlackListManager() {
  // The completion callbacks hold a bare pointer to the manager, so transfers still running are
  // cancelled before it goes away.
  for (auto& task : tasks_) task->cancel();
}

void BlackListManager::fetchUpdatedBlacklistAsync() {
  auto& defaults = platform::UserDefaults::standard();
  // The time is stamped in requestFinished, not here, so a failed download doesn't start the wait.
  // With a stamp of 1000, a call at 22599 returns and one at 22600 fetches.
  if (platform::Clock::wallSeconds() - defaults.doubleForKey(kLastDownloadKey) < kSiteListRefreshSeconds) return;
  const std::string deviceId = CommonUtils::getDeviceId();
  for (const auto& domain : {endpoints_.productCookieDomain, endpoints_.makerCookieDomain}) {
    CommonUtils::setCookiePropertiesValueDomainTimeInterval(kDeviceIdCookie, deviceId, "." + domain, kCookieLifetime);
  }
  platform::HttpRequest request;
  request.url = endpoints_.listServer + kSiteListPath;
  // The Cookie header is written by hand below, so the client's own cookie handling is switched
  // off for this request.
  request.handleCookies = false;
  // The second domain's cookie first, as the service expects.
  request.headers.push_back(
      {"Cookie", std::string(kDeviceIdCookie) + "=" + deviceId + "; " + kDeviceIdCookie + "=" + deviceId});
  fetchList(std::move(request));
}

void BlackListManager::fetchPublishersSettings() {
  platform::HttpRequest request;
  request.url = endpoints_.listServer + kSiteListPath;
  fetchList(std::move(request));
}

void BlackListManager::fetchList(platform::HttpRequest request) {
  request.deadlineSeconds = platform::httpDeadline::kListingOrFeed;
  // Both callbacks share this buffer, which has to outlive the function: pieces are appended as
  // they arrive and the whole text is parsed once at the end.
  auto body = std::make_shared<std::string>();
  platform::HttpCallbacks callbacks;
  callbacks.onData = [body](std::string_view bytes) { body->append(bytes); };
  // A failed download changes nothing: the next fetch tries again.
  callbacks.onFinished = [this, body] { requestFinished(*body); };
  tasks_.push_back(platform::HttpClient::shared().start(std::move(request), std::move(callbacks)));
}

// A header missing from the reply leaves its stored value alone, and a reply without the whitelist
// marker keeps the earlier whitelist. The blacklist and the arrival time are replaced on each
// call.
void BlackListManager::requestFinished(const std::string& body) {
  auto reply = parseSiteListReply(body);
  auto& defaults = platform::UserDefaults::standard();
  if (reply.version) defaults.setString("v", *reply.version);
  if (reply.play) defaults.setString("pply", *reply.play);
  if (reply.download) defaults.setString("pdwnld", *reply.download);
  const auto& version = platform::Device::isPad() ? reply.padVersion : reply.phoneVersion;
  if (version) defaults.setString("pereversion", *version);
  if (reply.whitelist) defaults.setObject(kWhitelistKey, archivedStrings(*reply.whitelist));
  defaults.setObject(kBlacklistKey, archivedStrings(reply.blacklist));
  defaults.setDouble(kLastDownloadKey, platform::Clock::wallSeconds());
  defaults.synchronize();
}

bool BlackListManager::isURLinBlackList(const std::optional<std::string>& url) {
  if (!url || url->size() <= 8) return false;
  auto entries = storedStrings(kBlacklistKey);
  return entries && containsAnyEntry(*url, *entries);
}

// The defaults are the reverse of the blacklist's: no address, an "about:" address or no stored
// whitelist all count as allowed. The event is sent before the length check, so addresses that are
// too short are reported too.
bool BlackListManager::isURLinWhiteList(const std::optional<std::string>& url) {
  if (!url || url->find("about:") != std::string::npos) return true;
  CommonUtils::analyticsTrackEventActionEventLabelEventValue({}, "downloadurl", *url, platform::Value(1));
  if (url->size() <= 8) return false;
  auto entries = storedStrings(kWhitelistKey);
  if (!entries) return true;
  return containsAnyEntry(*url, *entries);
}

bool BlackListManager::isSchoolURLInBlackList(const std::string& url) {
  if (url.empty() || url == "about:blank") return false;
  const std::string host = hostOf(url);
  if (isDomaininWhiteList(host)) return false;
  if (isDomaininBlackList(host)) {
    reportBlocked(url);
    return true;
  }
  platform::HttpRequest request;
  request.url = endpoints_.filteringServer +
                "/Blacklist?s=" + platform::percentEncodeQueryComponent(CommonUtils::getSchoolSiteID().value_or("0")) +
                "&u=" + platform::percentEncodeQueryComponent(url);
  request.bypassCache = true;
  request.timeoutSeconds = kFilteringTimeoutSeconds;
  auto result = platform::HttpClient::performSynchronously(request);
  // An unreachable service blocks the address, but nothing is cached, so the next check of that
  // host asks again.
  if (result.error) {
    platform::NotificationCenter::defaultCenter().post(
        kShowMessageBottomNotify, this,
        {{"message", platform::Value("Error reaching web filtering service - " + result.error->message + ".")}});
    return true;
  }
  // Only a body of exactly "0" allows the address; any other answer blocks the host.
  if (result.body == "0") {
    addDomainToWhiteList(host);
    return false;
  }
  addDomainToBlackList(host);
  reportBlocked(url);
  return true;
}

// The address also travels alone under "urlblock", so a receiver needn't cut it out of the
// message; the service-error message has no such key.
void BlackListManager::reportBlocked(const std::string& url) {
  platform::NotificationCenter::defaultCenter().post(
      kShowMessageBottomNotify, this,
      {{"message", platform::Value("URL Blocked: " + url)}, {"urlblock", platform::Value(url)}});
}

// The first line is skipped as column names. The columns are fragment, auto-flash mode, navigation
// mode and tracking id: "a.com/x,auto,2,T1" becomes PublisherObject("a.com/x", "T1", 2, "auto").
void BlackListManager::parsePublisherSetting(const std::string& body) {
  if (body.find("FlashURL") == std::string::npos) return;
  // The table is created once and then merged into: a known fragment is replaced, and fragments
  // absent from this reply stay.
  if (!publisherSettings_) publisherSettings_.emplace();
  std::size_t start = 0;
  bool header = true;
  while (start <= body.size()) {
    auto end = body.find("\r\n", start);
    std::string line = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Going one past the size ends the loop. A body that ends in a line break yields one more,
    // empty line, which the field count below drops.
    start = end == std::string::npos ? body.size() + 1 : end + 2;
    if (header) {
      header = false;
      continue;
    }
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (auto comma = line.find(',');; comma = line.find(',', from)) {
      fields.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    if (fields.size() <= 3) continue;
    int navigation = 0;
    try {
      navigation = std::stoi(fields[2]);
    } catch (...) {
      navigation = 0;  // a field that is no number counts as 0
    }
    (*publisherSettings_)[fields[0]] = std::make_shared<PublisherObject>(fields[0], fields[3], navigation, fields[1]);
  }
  // The whole merged table is written, not just the new lines, so the file matches what is in
  // memory.
  platform::Dictionary archived;
  for (const auto& [fragment, publisher] : *publisherSettings_)
    archived[fragment] = platform::KeyedArchiver::archive(*publisher);
  platform::KeyedArchiver::archiveRootObjectToFile(
      platform::Value(platform::Dictionary{{"pubset", platform::Value(std::move(archived))}}),
      platform::AppFolders::documents() / kPublisherSettingsFile);
}

std::shared_ptr<PublisherObject> BlackListManager::isPublisherURLInWhiteList(const std::string& url) const {
  if (url == "about:blank") return std::make_shared<PublisherObject>("about:blank", "none", 0, "noautoflash");
  if (!publisherSettings_ || publisherSettings_->empty()) return nullptr;
  const std::string host = hostOf(url);
  if (host.empty()) return nullptr;
  std::shared_ptr<PublisherObject> byHost;
  for (const auto& [fragment, publisher] : *publisherSettings_) {
    if (host.find(fragment) != std::string::npos) {
      byHost = publisher;
      // The map is sorted, so the first matching fragment in key order wins, not the longest.
      break;
    }
  }
  for (const auto& [fragment, publisher] : *publisherSettings_) {
    if (fragment.find('/') != std::string::npos && url.find(fragment) != std::string::npos) return publisher;
  }
  return byHost;
}

void BlackListManager::addDomain(std::optional<DomainCache>& cache, const std::optional<std::string>& host) {
  if (!host) return;
  if (!cache) cache.emplace();
  // The size is tested before the insertion, so a cache can reach 501 hosts; the next addition
  // empties it and starts again with one.
  if (cache->size() > kDomainCacheLimit) cache->clear();
  (*cache)[*host] = "1";
}

bool BlackListManager::isValidIPAddress(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (auto dot = text.find('.');; dot = text.find('.', from)) {
    parts.push_back(text.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  if (parts.size() != 4) return false;
  for (const auto& part : parts) {
    if (std::atoi(part.c_str()) <= 0) return false;
  }
  return true;
}

// Forgets only the filtering service's answers, so the next school check of a host asks again;
// stored lists and publisher settings stay.
void BlackListManager::clearCache() {
  if (domainWhiteList_) domainWhiteList_->clear();
  if (domainBlackList_) domainBlackList_->clear();
}

}  // namespace tandor

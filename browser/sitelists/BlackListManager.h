#pragma once
// Filters the addresses the browser may open: a blacklist and a whitelist of address fragments
// fetched from the product's web service at most every six hours and kept in the user
// defaults, a per-host cache of a web-filtering service's answers, and publisher settings that
// tie an address fragment to a tracking id and session modes. A blocked address is reported
// with "showMessageBottomNotify".
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/sitelists/PublisherObject.h"
#include "platform/net/HttpClient.h"

namespace tandor {

// The services the manager talks to: the list file's server ("http://host[:port]") with the
// two cookie domains of the product's web service, and the filtering service's server.
struct SiteListEndpoints {
  std::string listServer;
  std::string filteringServer;
  std::string productCookieDomain;
  std::string makerCookieDomain;
};

inline constexpr const char* kSiteListPath = "/downloader/brislingblacklistiphonev2.txt";
inline constexpr const char* kPublisherSettingsFile = "pubset.plist";
inline constexpr double kSiteListRefreshSeconds = 21600;
inline constexpr double kFilteringTimeoutSeconds = 5.0;
inline constexpr std::size_t kDomainCacheLimit = 500;

class BlackListManager {
 public:
  using DomainCache = std::map<std::string, std::string>;
  using PublisherSettings = std::map<std::string, std::shared_ptr<PublisherObject>>;

  explicit BlackListManager(SiteListEndpoints endpoints) : endpoints_(std::move(endpoints)) {}
  ~BlackListManager();

  // Fetches the list file unless the last one arrived less than six hours ago.
  void fetchUpdatedBlacklistAsync();
  void fetchPublishersSettings();
  // A list reply: the headers and both lists go to the user defaults with the time of arrival.
  void requestFinished(const std::string& body);
  // A publisher-settings reply: kept and saved to "pubset.plist".
  void parsePublisherSetting(const std::string& body);

  static bool isURLinBlackList(const std::optional<std::string>& url);
  static bool isURLinWhiteList(const std::optional<std::string>& url);
  // Asks the filtering service (waiting up to 5.0 s on the calling thread) unless the host's
  // answer is cached.
  bool isSchoolURLInBlackList(const std::string& url);
  std::shared_ptr<PublisherObject> isPublisherURLInWhiteList(const std::string& url) const;

  void addDomainToWhiteList(const std::optional<std::string>& host) { addDomain(domainWhiteList_, host); }
  void addDomainToBlackList(const std::optional<std::string>& host) { addDomain(domainBlackList_, host); }
  bool isDomaininWhiteList(const std::string& host) const { return domainWhiteList_ && domainWhiteList_->count(host); }
  bool isDomaininBlackList(const std::string& host) const { return domainBlackList_ && domainBlackList_->count(host); }
  static bool isValidIPAddress(const std::string& text);
  void clearCache();

  const std::optional<DomainCache>& domainWhiteList() const { return domainWhiteList_; }
  const std::optional<DomainCache>& domainBlackList() const { return domainBlackList_; }
  const std::optional<PublisherSettings>& publisherSettings() const { return publisherSettings_; }

 private:
  static void addDomain(std::optional<DomainCache>& cache, const std::optional<std::string>& host);
  void reportBlocked(const std::string& url);
  void fetchList(platform::HttpRequest request);

  SiteListEndpoints endpoints_;
  std::optional<DomainCache> domainWhiteList_;
  std::optional<DomainCache> domainBlackList_;
  std::optional<PublisherSettings> publisherSettings_;
  std::vector<std::shared_ptr<platform::HttpTask>> tasks_;
};

}  // namespace tandor

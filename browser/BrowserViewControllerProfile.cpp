// The browser screen's configuration profile: what a reply of the product's web service tunes.
#include "browser/BrowserAddresses.h"
#include "browser/BrowserViewControllerMembers.h"
#include "browser/ProfileKeys.h"
#include "browser/settings/SettingsKeys.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "session/wire/SessionDefaultsKeys.h"
#include "shell/AdViewController.h"

namespace tandor {

namespace {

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

// A string value, or a number's text; nullopt when absent or of another kind.
std::optional<std::string> textOf(const platform::Dictionary& reply, const char* key) {
  auto it = reply.find(key);
  return it == reply.end() ? std::nullopt : it->second.stringValue();
}

}  // namespace

void BrowserViewController::Members::applyProfile(const platform::Dictionary& profile) {
  auto& defaults = platform::UserDefaults::standard();
  std::optional<std::string> allocation = textOf(profile, "adsallocate");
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

  if (auto count = profile.find(kSessionCountKey);
      count != profile.end() && (count->second.isNumber() || count->second.isString())) {
    defaults.setInteger(kSessionCountKey, count->second.integerValue());
  }
  if (adViewController_) {
    adViewController_->setHouseAdURL(textOf(profile, "houseadurl").value_or(""));
    adViewController_->setHouseAdtargetURL(textOf(profile, "houseadtarget").value_or(""));
  }
}

void BrowserViewController::Members::applyAllocationFields(const std::vector<std::string>& fields) {
  auto& defaults = platform::UserDefaults::standard();
  auto has = [&](std::size_t field) { return fields.size() > field; };
  if (has(kSearchField)) screen_.setPartnerSearchString(fields[kSearchField]);
  if (has(kHomePageField)) {
    defaults.setString(QuilmHomePage, fields[kHomePageField]);
    defaults.synchronize();
    model_.setHomepageURL(fields[kHomePageField]);
  }
  if (has(kShareTextField)) screen_.facebookAppController()->setDownloadlinktext(fields[kShareTextField]);
  if (has(kShareLinkField)) screen_.facebookAppController()->setDownloadlink(fields[kShareLinkField]);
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

void BrowserViewController::Members::applyForcedMessage(const std::string& message) {
  auto& defaults = platform::UserDefaults::standard();
  std::optional<std::string> stored = defaults.stringForKey(kForceMessageKey);
  // The very first message is only remembered; each change of it shows the maker's page once.
  if (stored && *stored != message) {
    if (auto tab = screen_.activeBrowserObject()) {
      std::string page = BrowserAddresses::fromResources().browserPageURL;
      tab->updateLocationWithUrlAndTitle(page, std::string(kLoadingTitle));
      if (auto* content = tab->content()) content->loadRequest(page);
    }
  }
  defaults.setString(kForceMessageKey, message);
}

}  // namespace tandor

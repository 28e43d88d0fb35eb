// The browser screen's reactions to the settings: the user agent of the web views, the profile
// cookies, and the memory warning (the URL cache emptied, hidden tabs let go of their pages).
#include "browser/BrowserViewControllerMembers.h"

#include "browser/BrowserAddresses.h"
#include "browser/settings/SettingsKeys.h"
#include "browser/settings/UserAgentTable.h"
#include "common/CommonUtils.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/CookieStore.h"
#include "platform/ui/Device.h"
#include "platform/web/DesktopUserAgent.h"

namespace tandor {

namespace {
// The profile cookies' lifetime, about two years. The web engine keeps no cookie longer than 400
// days and shortens this one when it takes it; the cookies are set again at every start, so
// they never run out, and the store keeps the full lifetime.
constexpr double kProfileCookieLifetime = 63113832;
}  // namespace

void BrowserViewController::changeUserAgentString(int type) {
  auto& defaults = platform::UserDefaults::standard();
  // A device agent stored by an earlier version may still carry the engine's headless marker.
  auto device = defaults.stringForKey(kDeviceUserAgentKey);
  if (device) device = platform::desktopUserAgent(*device);
  auto agent = userAgentString(type, platform::Device::isPad(), device);
  if (!agent) return;
  defaults.registerDefaults({{kUserAgentDefaultsKey, platform::Value(*agent)}});
  defaults.synchronize();
}

void BrowserViewController::changeUserAgent() {
  auto& defaults = platform::UserDefaults::standard();
  auto stored = defaults.stringForKey(QuilmUserAgent1);
  changeUserAgentString(stored ? std::atoi(stored->c_str()) : defaultUserAgentType(platform::Device::isPad()));
}

void BrowserViewController::setProfileCookies() {
  BrowserAddresses addresses = BrowserAddresses::fromResources();
  platform::Cookie deviceType;
  deviceType.name = "dvtype";
  deviceType.value = platform::Device::isPad() ? "ipad" : "iphone";
  deviceType.domain = addresses.makerCookieDomain;
  deviceType.expiresDate = platform::Clock::wallSeconds() + kProfileCookieLifetime;
  platform::CookieStore::shared().setCookie(deviceType);
  std::string country = platform::Locale::countryCode().value_or("");
  std::string language = platform::Locale::languageCode();
  std::string deviceId = CommonUtils::getDeviceId();
  for (const auto& [name, value] :
       {std::pair<const char*, std::string>{"country", country}, {"lang", language}, {"dvid", deviceId}}) {
    for (const auto& domain : {addresses.productCookieDomain, addresses.makerCookieDomain}) {
      CommonUtils::setCookiePropertiesValueDomainTimeInterval(name, value, domain,
                                                              static_cast<std::int32_t>(kProfileCookieLifetime));
    }
  }
}

void BrowserViewController::didReceiveMemoryWarning() {
  ViewController::didReceiveMemoryWarning();
  DataSavingCache::clearShared();
  for (auto& tab : m_->tabs_.tabs()) {
    if (tab->isActiveView()) continue;
    if (!tab->browser()) continue;
    if (auto* browser = tab->content()) browser->stopLoading();
    // A hidden tab that holds the session ends it (the tab then has a local view to let go).
    if (tab->browser() == theView()) terminateFlash(theView().get());
    auto content = tab->browser();
    content->removeFromSuperview();
    if (auto* web = dynamic_cast<platform::WebView*>(content.get())) web->setDelegate(nullptr);
    tab->setBrowser(nullptr);
  }
  if (isViewLoaded()) redrawViews(m_->activemode_);
}

}  // namespace tandor

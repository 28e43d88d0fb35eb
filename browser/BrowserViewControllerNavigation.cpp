// The browser screen's navigation decision for its tabs' web views: an address the engine
// cannot open (mail, a phone number, any other scheme) leaves the page as it is and says so,
// store links go to the system, links that name a window open in the tab of that name (Split view loads them in
// place), and pages' pop-ups, captured as "vantor://" addresses, are blocked, asked about or let
// through by the pop-up setting.
#include <cctype>
#include <cstdlib>

#include "browser/BrowserViewControllerMembers.h"
#include "browser/PageScripts.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/AddressText.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"
#include "platform/web/WebView.h"

namespace tandor {
namespace {
constexpr const char* kDeviceUserAgentKey = "deviceua";
constexpr const char* kPopupBlockedMessage =
    "Popup from website blocked. You can turn popup block off in\r\nSettings->Browser->Popup blocker";
constexpr const char* kCannotOpenHereMessage = "This link cannot be opened here.";
enum PopupBlocker { kPopupBlockerOn = 0, kPopupBlockerAsk = 1, kPopupBlockerOff = 2 };
enum PopupAnswer { kPopupOpenInNewTab = 1, kPopupOpenInCurrentTab = 2 };

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The scheme as written (compared exactly), or empty.
std::string schemeOf(const std::string& address) {
  auto colon = address.find(':');
  return colon == std::string::npos ? std::string() : address.substr(0, colon);
}

// The address a captured pop-up names: its "vantor://" prefix removed, a scheme that lost its
// colon on the way repaired, and a relative address resolved against the page.
std::string popupAddress(const std::string& captured, const std::string& pageAddress) {
  std::string address = captured;
  if (auto at = address.find(kCapturedPopupPrefix); at != std::string::npos) {
    address.erase(at, std::string(kCapturedPopupPrefix).size());
  }
  if (address.rfind("https", 0) == 0 && address.rfind("https:", 0) != 0) {
    address.replace(0, 5, "https:");
  } else if (address.rfind("http", 0) == 0 && address.rfind("http:", 0) != 0) {
    address.replace(0, 4, "http:");
  }
  if (address.rfind("http", 0) == 0) return address;
  auto page = platform::Url::parse(pageAddress);
  auto resolved = page ? page->resolve(address) : std::nullopt;
  return resolved ? resolved->string() : address;
}
}  // namespace

bool BrowserViewController::shouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                                       platform::NavigationType type) {
  auto& defaults = platform::UserDefaults::standard();
  if (!defaults.objectForKey(kDeviceUserAgentKey)) {
    if (auto agent = request.header("User-Agent")) {
      defaults.setString(kDeviceUserAgentKey, *agent);
      defaults.synchronize();
    }
  }
  // The error page of a failed load leaves the tab on the address that failed.
  if (m_->errorPageViews_.count(&webView)) {
    if (request.url == "about:blank") return true;
    m_->errorPageViews_.erase(&webView);
  }
  bool linkClicked = type == platform::NavigationType::LinkClicked;
  // The history steps belong to the tab whose page navigates, which need not be the active one.
  auto tab = m_->tabs_.tabShowing(webView);
  if (!tab) tab = activeBrowserObject();
  if (linkClicked && tab) tab->replaceExistingLocationTitle();
  const std::string address =
      linkClicked || request.opensNewWindow || request.mainDocumentURL.empty() ? request.url : request.mainDocumentURL;
  if (!request.opensNewWindow && !platform::engineLoadsScheme(address) && schemeOf(address) != kCapturedPopupScheme &&
      address.rfind("itms", 0) != 0) {
    return m_->refuseAddressTheEngineCannotOpen(request);
  }
  if (tab && !linkClicked && !request.opensNewWindow && address != tab->weburl() && !tab->isFlashMode()) {
    tab->updateLocationWithUrlAndTitle(address, address);
    // Stopped with its buttons: an indicator stopped alone would leave Stop in Reload's place.
    m_->showLoadingStatus(false);
    redrawCurrentView();
  }
  const std::string scheme = schemeOf(address);
  if (request.opensNewWindow || scheme == kCapturedPopupScheme) return m_->handleNewWindow(webView, address);

  auto active = activeBrowserObject();
  if (request.url.rfind("itms", 0) == 0) {
    platform::Application::shared().openURL(request.url);
    return false;
  }
  if (active) active->setLastlinkclicked(request.url);
  if (!(linkClicked && (scheme == "http" || scheme == "https"))) return true;
  if (m_->activemode_ > 1) return true;
  auto target = webView.stringByEvaluatingJavaScriptFromString(linkTargetLookupScript(address));
  if (!target.empty() && !equalsIgnoringCase(target, "_self"))
    return targetLoadRequestUrlTarget(&webView, address, target);
  return true;
}

bool BrowserViewController::Members::refuseAddressTheEngineCannotOpen(const platform::URLRequest& request) {
  // Mail goes to the system's mail, which only records it here: no application is there to
  // send it, so the person is told as for any other such link (a phone number, a message).
  if (platform::leadingScheme(request.url) == "mailto") platform::Application::shared().openURL(request.url);
  screen_.showMessage(platform::localized(kCannotOpenHereMessage));
  return false;
}

bool BrowserViewController::Members::handleNewWindow(platform::WebView& webView, const std::string& address) {
  // A link whose target names a window opens in that target's tab, whatever the blocker says.
  // Links are followed on finished pages; a request while the page still loads is its own
  // script's pop-up (and the page is not asked: it is busy loading).
  const std::string scheme = schemeOf(address);
  if ((scheme == "http" || scheme == "https") && !webView.isLoading()) {
    auto target = webView.stringByEvaluatingJavaScriptFromString(linkTargetLookupScript(address));
    if (!target.empty() && !equalsIgnoringCase(target, "_self"))
      return screen_.targetLoadRequestUrlTarget(&webView, address, target);
  }
  // Anything else is the page's own pop-up: the blocker decides. No window is ever opened for
  // it, so a blocked pop-up's address is never fetched.
  const std::string popup = popupAddress(address, webView.request().url);
  int blocker = settings_->popupBlocker();
  if (blocker == kPopupBlockerOn) {
    screen_.showMessage(platform::localized(kPopupBlockedMessage));
    return false;
  }
  if (activemode_ > 1) return true;
  if (blocker == kPopupBlockerOff) {
    openInNewTargetTab(popup);
    return false;
  }
  if (auto active = screen_.activeBrowserObject()) active->setLastlinkclicked(popup);
  auto alert = std::make_shared<platform::AlertView>(
      platform::localized("Pop up"), platform::localized("Do you want to open this pop up?"), &screen_,
      platform::localized("No"),
      std::vector<std::string>{platform::localized("Open in new tab"), platform::localized("Open in current tab")});
  alert->setTag(kPopupAlertTag);
  alert->show();
  return false;
}

bool BrowserViewController::targetLoadRequestUrlTarget(platform::WebView*, const std::string& url,
                                                       const std::string& target) {
  bool matched = false;
  for (std::size_t i = 0; i < m_->tabs_.tabs().size(); ++i) {
    auto tab = m_->tabs_.tabs()[i];
    if (!tab->target() || !equalsIgnoringCase(*tab->target(), target)) continue;
    matched = true;
    m_->simpleTable_->setWebviewselected(static_cast<int>(i));
    updateActiveBrowserObject(tab);
    platform::NotificationCenter::defaultCenter().post(kWebpagesSelectedNotification, this);
  }
  if (!matched) addNewWebPageWithURL(url);
  if (auto active = activeBrowserObject()) {
    active->updateLocationWithUrlAndTitle(url, url);
    if (auto* content = active->content()) content->loadRequest(url);
    active->setTarget(target);
  }
  redrawCurrentView();
  return false;
}

void BrowserViewController::Members::openInNewTargetTab(const std::string& url) {
  auto active = screen_.activeBrowserObject();
  std::string target = active ? active->target().value_or("") : std::string();
  screen_.targetLoadRequestUrlTarget(nullptr, url, target + "-" + std::to_string(std::rand() % 10000));
}

void BrowserViewController::alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) {
  if (alert.tag() != kPopupAlertTag) return;
  auto active = activeBrowserObject();
  if (!active) return;
  const std::string link = active->lastlinkclicked();
  if (buttonIndex == kPopupOpenInNewTab) {
    m_->openInNewTargetTab(link);
  } else if (buttonIndex == kPopupOpenInCurrentTab) {
    active->updateLocationWithUrlAndTitle(link, std::string(kLoadingTitle));
    if (auto* content = active->content()) content->loadRequest(link);
  }
}

}  // namespace tandor
